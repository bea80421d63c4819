#include "files/run_state.h"

#include "files/current_file.h"
#include "report/report_state.h"

namespace xel {

RunState runState;

void startRunForTests() {
    startFile();  // the input the last run left open
    // The pool is never freed: the next run sizes again the blocks it has.
    const BlockPool pool = runState.pool;
    runState = RunState{};
    runState.pool = pool;
    resetReportStateForTests();
}

}  // namespace xel
