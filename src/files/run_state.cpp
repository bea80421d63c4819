#include "files/run_state.h"

#include "files/current_file.h"
#include "report/report_state.h"

namespace xel {

RunState runState;

void startRunForTests() {
    startFile();  // the input the last run left open
    runState = RunState{};
    entryList.clear();
    searchPattern = ShortString{};
    currentDirectory = ShortString{};
    tempPath = ShortString{};
    resetReportStateForTests();
}

}  // namespace xel
