#include "files/run_state.h"

#include "files/current_file.h"
#include "report/report_state.h"

namespace xel {

RunState runState;

void startRunForTests() {
    runState = RunState{};
    resetReportStateForTests();
    startFile();
}

}  // namespace xel
