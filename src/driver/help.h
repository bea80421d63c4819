// The banner, the short and the detailed help pages, and the usage lines.
#pragma once

namespace xel {

// Prints the banner in a normal run and returns; ends the run with 0 after help or usage.
void showHelpOrUsage();

}  // namespace xel
