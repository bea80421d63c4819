// The termination step: restores the Ctrl-Break state and, when the run ends with an error,
// writes the one error line. Runs exactly once, on every way a run ends.
#pragma once
#include "report/run_end.h"

namespace xel {

// statusLineOpen: the Converting line of the file the run was converting waits for its result.
void reportError(const RunEnd& end, bool statusLineOpen);

}  // namespace xel
