// The per-file status lines and the three display modes. Every line starts with a 12-character
// prefix, so in overwrite mode the result line covers the Converting line it replaces.
#include "report/status_lines.h"

#include "driver/run_settings.h"
#include "files/current_file.h"
#include "report/messages.h"
#include "report/safe_points.h"
#include "report/shown_text.h"

namespace xel {

namespace {

// The name column is 14 wide from the start of the name; host names can be longer than 8.3, so
// at least one blank always separates the name from what follows.
constexpr int nameColumnWidth = 14;

// The code texts come in the order Shift-JIS, EUC, JIS, UTF-8; those of UTF-16 after the help.
std::uint8_t inputCodeText(std::uint8_t code) {
    if (isUtf16Code(code)) return static_cast<std::uint8_t>(messageInputCodesUtf16 + code - codeUtf16Little);
    return static_cast<std::uint8_t>(messageInputCodes + (code == codeUtf8 ? 3 : code - 1));
}
std::uint8_t outputCodeText(std::uint8_t code) {
    if (isUtf16Code(code)) return static_cast<std::uint8_t>(messageOutputCodesUtf16 + code - codeUtf16Little);
    return static_cast<std::uint8_t>(messageOutputCodes + (code == codeUtf8 ? 3 : code - 1));
}

}  // namespace

std::uint8_t nameFill(FileState& fileState) {
    const int nameLength = fileState.currentPath.length > fileState.shownDirectoryLength
                               ? fileState.currentPath.length - fileState.shownDirectoryLength
                               : 0;
    const int fill = nameColumnWidth - nameLength;
    return static_cast<std::uint8_t>(fill < 1 ? 1 : fill);
}

ShortString shownPath(FileState& fileState) {
    if (quietInForce()) return fileState.currentPath;  // no status line is shown
    return shownOnConsole(fileState.currentPath);
}

void printConvertingLine(FileState& fileState) {
    fileState.statusLine = messageText(messageConverting);
    appendString(fileState.statusLine, shownPath(fileState));
    cutString(fileState.statusLine, runSettings.lineWidth);
    if (runSettings.displayMode != displayResultsOnly) {
        printText(fileState.statusLine);
        fileState.statusLineDone = false;
    }
}

void showCodeSuffix(FileState& fileState, std::uint8_t input, bool binary, bool final) {
    const std::uint8_t output = runSettings.outputCode;
    fileState.codeSuffix = spaces(nameFill(fileState));
    if (binary) {
        appendString(fileState.codeSuffix, messageText(messageBinary));
    } else if (final) {
        appendString(fileState.codeSuffix, messageText(messageAscii));
    } else if (input == codeUnidentified) {
        appendString(fileState.codeSuffix, messageText(messageUnknown));
    } else {
        appendString(fileState.codeSuffix, messageText(inputCodeText(input)));
        if (input == output) {
            appendText(fileState.codeSuffix, ")");
        } else {
            appendString(fileState.codeSuffix, messageText(outputCodeText(output)));
        }
    }

    // The Converting line and the part of the suffix shown after it stay within lineWidth.
    ShortString shown = fileState.codeSuffix;
    const int room = runSettings.lineWidth - fileState.statusLine.length;
    cutString(shown, static_cast<std::uint8_t>(room < 0 ? 0 : room));
    if (runSettings.displayMode == displayOverwrite) {
        printText(shown);
    } else if (runSettings.displayMode == displayScroll) {
        printText(shown);
        printNewLine();
    }
}

void printConvertedLine(FileState& fileState) {
    // The file is finished: an interrupt that came while it was written waits for this line.
    holdInterrupts(true);
    printReturn();
    fileState.statusLine = messageText(messageConverted);
    appendString(fileState.statusLine, shownPath(fileState));
    appendString(fileState.statusLine, fileState.codeSuffix);
    printTextLine(fileState.statusLine);
    fileState.statusLineDone = true;
    holdInterrupts(false);
    checkInterrupt();
}

void printSkipped(FileState& fileState, std::uint8_t reasonMessage) {
    fileState.statusLine = messageText(messageSkipped);
    appendString(fileState.statusLine, shownPath(fileState));
    appendString(fileState.statusLine, spaces(nameFill(fileState)));
    appendString(fileState.statusLine, messageText(reasonMessage));
    printTextLine(fileState.statusLine);
    fileState.statusLineDone = true;
}

}  // namespace xel
