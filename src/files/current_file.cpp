#include "files/current_file.h"

#include "driver/run_settings.h"
#include "files/input_output.h"
#include "files/run_state.h"

namespace xel {

void startFile() {
    // A file left alone keeps its input open, and locked, until the next file starts.
    FileState last;
    last.readInput = runState.inputLeftOpen;
    runState.inputLeftOpen = -1;
    releaseInput(last);
}

FileScope::FileScope() { startFile(); }

FileScope::~FileScope() {
    closeInput(state);
    discardTemporaryFile(state);
    runState.inputLeftOpen = state.readInput;
    runState.statusLineOpen = !state.statusLineDone;
}

}  // namespace xel
