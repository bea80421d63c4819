// The banner, the short and the detailed help pages, and the usage lines.
#pragma once

#include "driver/options.h"

namespace xel {

// Prints the banner in a normal run and returns; ends the run with 0 after help or usage.
void showHelpOrUsage();

// --help prints the detailed help page, --version the banner, both on standard output; the run
// then ends with 0 (also when the reader of standard output has gone, as under "| head"), or
// with the error of a write that failed (101 on a full disk), or with 6 when the run was started
// without a standard output. Returns at once for none.
void answerCommandLineRequest(CommandLineRequest request);

}  // namespace xel
