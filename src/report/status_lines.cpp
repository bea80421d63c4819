// The per-file status lines and the three display modes. Every line starts with a 12-character
// prefix, so in overwrite mode the result line covers the Converting line it replaces.
#include "report/status_lines.h"

#include "driver/handle_probes.h"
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

void resolveDisplayMode() {
    std::uint8_t& mode = runSettings.displayMode;
    if (mode >= 1 && mode <= 3) {
        mode = static_cast<std::uint8_t>(mode - 1);
    } else if (!isConsoleOutput(standardError)) {
        mode = displayResultsOnly;
    } else if (runSettings.outputToStdout && isConsoleOutput(standardOutput)) {
        mode = displayScroll;  // the converted text shares the terminal with the status lines
    } else {
        mode = displayOverwrite;
    }
}

std::uint8_t nameFill() {
    const int nameLength = currentFile.currentPath.length > currentDirectory.length
                               ? currentFile.currentPath.length - currentDirectory.length
                               : 0;
    const int fill = nameColumnWidth - nameLength;
    return static_cast<std::uint8_t>(fill < 1 ? 1 : fill);
}

ShortString shownPath() {
    if (runSettings.quiet) return currentFile.currentPath;  // no status line is shown
    return shownOnConsole(currentFile.currentPath);
}

void printConvertingLine() {
    currentFile.statusLine = messageText(messageConverting);
    appendString(currentFile.statusLine, shownPath());
    cutString(currentFile.statusLine, runSettings.lineWidth);
    if (runSettings.displayMode != displayResultsOnly) {
        printText(currentFile.statusLine);
        currentFile.statusLineDone = false;
    }
}

void showCodeSuffix(std::uint8_t input, bool binary, bool final) {
    const std::uint8_t output = runSettings.outputCode;
    currentFile.codeSuffix = spaces(nameFill());
    if (binary) {
        appendString(currentFile.codeSuffix, messageText(messageBinary));
    } else if (final) {
        appendString(currentFile.codeSuffix, messageText(messageAscii));
    } else if (input == codeUnidentified) {
        appendString(currentFile.codeSuffix, messageText(messageUnknown));
    } else {
        appendString(currentFile.codeSuffix, messageText(inputCodeText(input)));
        if (input == output) {
            appendText(currentFile.codeSuffix, ")");
        } else {
            appendString(currentFile.codeSuffix, messageText(outputCodeText(output)));
        }
    }

    // The Converting line and the part of the suffix shown after it stay within lineWidth.
    ShortString shown = currentFile.codeSuffix;
    const int room = runSettings.lineWidth - currentFile.statusLine.length;
    cutString(shown, static_cast<std::uint8_t>(room < 0 ? 0 : room));
    if (runSettings.displayMode == displayOverwrite) {
        printText(shown);
    } else if (runSettings.displayMode == displayScroll) {
        printText(shown);
        printNewLine();
    }
}

void printConvertedLine() {
    // The file is finished: an interrupt that came while it was written waits for this line.
    holdInterrupts(true);
    printReturn();
    currentFile.statusLine = messageText(messageConverted);
    appendString(currentFile.statusLine, shownPath());
    appendString(currentFile.statusLine, currentFile.codeSuffix);
    printTextLine(currentFile.statusLine);
    currentFile.statusLineDone = true;
    holdInterrupts(false);
    checkInterrupt();
}

void printSkipped(std::uint8_t reasonMessage) {
    currentFile.statusLine = messageText(messageSkipped);
    appendString(currentFile.statusLine, shownPath());
    appendString(currentFile.statusLine, spaces(nameFill()));
    appendString(currentFile.statusLine, messageText(reasonMessage));
    printTextLine(currentFile.statusLine);
    currentFile.statusLineDone = true;
}

}  // namespace xel
