// The termination step: restores the Ctrl-Break state and, when the run ends with an error,
// writes the one error line. Runs exactly once, on every way a run ends.
#pragma once
#include "report/run_end.h"

namespace xel {

// breakCheckingAtStart: the Ctrl-Break checking found at start, switched on again here if it was.
void reportError(const RunEnd& end, bool breakCheckingAtStart);

}  // namespace xel
