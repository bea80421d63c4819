#include "files/run_state.h"

#include "files/current_file.h"
#include "report/safe_points.h"

namespace xel {

RunState runState;

void startRunForTests() {
    runState = RunState{};
    entryList.clear();
    searchPattern = ShortString{};
    currentDirectory = ShortString{};
    tempPath = ShortString{};
    resetSafePoints();
    startFile();
}

}  // namespace xel
