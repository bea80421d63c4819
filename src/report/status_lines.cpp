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

bool statusLineDone = true;
ShortString statusLine;
ShortString codeSuffix;

namespace {

// The name column is 14 wide from the start of the name; host names can be longer than 8.3, so
// at least one blank always separates the name from what follows.
constexpr int nameColumnWidth = 14;

// The code texts come in the order Shift-JIS, EUC, JIS, UTF-8.
std::uint8_t codeTextPlace(std::uint8_t code) { return code == codeUtf8 ? 3 : code - 1; }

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
    const int nameLength = currentPath.length > currentDirectory.length
                               ? currentPath.length - currentDirectory.length
                               : 0;
    const int fill = nameColumnWidth - nameLength;
    return static_cast<std::uint8_t>(fill < 1 ? 1 : fill);
}

ShortString shownPath() {
    if (runSettings.quiet) return currentPath;  // no status line is shown
    return shownOnConsole(currentPath);
}

void printConvertingLine() {
    statusLine = messageText(messageConverting);
    appendString(statusLine, shownPath());
    cutString(statusLine, runSettings.lineWidth);
    if (runSettings.displayMode != displayResultsOnly) {
        printText(statusLine);
        statusLineDone = false;
    }
}

void showCodeSuffix(bool final) {
    const std::uint8_t input = runSettings.inputCode;
    const std::uint8_t output = runSettings.outputCode;
    codeSuffix = spaces(nameFill());
    if (isBinary) {
        appendString(codeSuffix, messageText(messageBinary));
    } else if (final) {
        appendString(codeSuffix, messageText(messageAscii));
    } else if (input == codeUnidentified) {
        appendString(codeSuffix, messageText(messageUnknown));
    } else {
        appendString(codeSuffix,
                     messageText(static_cast<std::uint8_t>(messageInputCodes + codeTextPlace(input))));
        if (input == output) {
            appendText(codeSuffix, ")");
        } else {
            appendString(codeSuffix, messageText(static_cast<std::uint8_t>(
                                         messageOutputCodes + codeTextPlace(output))));
        }
    }

    // The Converting line and the part of the suffix shown after it stay within lineWidth.
    ShortString shown = codeSuffix;
    const int room = runSettings.lineWidth - statusLine.length;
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
    statusLine = messageText(messageConverted);
    appendString(statusLine, shownPath());
    appendString(statusLine, codeSuffix);
    printTextLine(statusLine);
    statusLineDone = true;
    holdInterrupts(false);
    checkInterrupt();
}

void printSkipped(std::uint8_t reasonMessage) {
    statusLine = messageText(messageSkipped);
    appendString(statusLine, shownPath());
    appendString(statusLine, spaces(nameFill()));
    appendString(statusLine, messageText(reasonMessage));
    printTextLine(statusLine);
    statusLineDone = true;
}

}  // namespace xel
