#include "files/run_state.h"

#include "files/current_file.h"
#include "report/safe_points.h"

namespace xel {

RunState runState;

void startRun() {
    runState = RunState{};
    resetSafePoints();
    startFile();
}

}  // namespace xel
