// The termination step: restores the Ctrl-Break state and, when the run ends with an error,
// writes the one error line. Runs exactly once, on every way a run ends.
#pragma once
#include "report/run_end.h"

namespace xel {

// statusLineOpen: the Converting line of the file the run was converting waits for its result.
// breakCheckingAtStart: the Ctrl-Break checking found at start, switched on again here if it was.
void reportError(const RunEnd& end, bool statusLineOpen, bool breakCheckingAtStart);

}  // namespace xel
