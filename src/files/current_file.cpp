#include "files/current_file.h"

#include "convert/block_cursor.h"
#include "convert/converters.h"
#include "convert/file_port.h"
#include "detect/kanji_detection.h"
#include "driver/run_settings.h"
#include "files/input_output.h"

namespace xel {

FileState currentFile;

// The flags of the kernel's file port that the file layer keeps.
bool isBinary = false;

void startFile() {
    // A file left alone keeps its input open, and locked, until the next file starts.
    closeInput();
    releaseInput();
    discardTemporaryFile();
    currentFile = FileState{};

    filePlan = FilePlan{};
    clearDetectionCarry();
    blockCursor = BlockCursor{};
    isBinary = false;
    nulByteRead = false;
    bytesWritten = 0;
    unconvertibleFound = false;
    atStartOfText = true;
    if (!runSettings.inputCodeForced) runSettings.inputCode = codeUndetermined;
}

}  // namespace xel
