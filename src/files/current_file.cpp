#include "files/current_file.h"

#include "driver/run_settings.h"
#include "files/input_output.h"

namespace xel {

std::vector<FileEntry> entryList;

ShortString searchPattern;
ShortString currentDirectory;
ShortString tempPath;

FileState currentFile;

void startFile() {
    // A file left alone keeps its input open, and locked, until the next file starts.
    closeInput();
    releaseInput();
    discardTemporaryFile();
    currentFile = FileState{};
}

}  // namespace xel
