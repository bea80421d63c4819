#include "files/run_state.h"

#include "files/current_file.h"
#include "report/safe_points.h"

namespace xel {

RunState runState;

void startRun() {
    startFile();  // the input the last run left open
    runState = RunState{};
    entryList.clear();
    searchPattern = ShortString{};
    currentDirectory = ShortString{};
    tempPath = ShortString{};
    resetSafePoints();
}

}  // namespace xel
