#include "driver/help.h"

#include <string>

#include "driver/run_settings.h"
#include "platform/console.h"
#include "platform/error_codes.h"
#include "platform/free_memory.h"
#include "report/messages.h"
#include "report/run_end.h"

namespace xel {

namespace {

constexpr std::uint8_t entryLimit = 40;
constexpr std::uint8_t leftColumnWidth = 32;
constexpr std::uint8_t indentWidth = 4;

ShortString nextHelpEntry(MessageCursor& cursor, std::uint8_t step) {
    ShortString entry = nextMessage(cursor, step);
    cutString(entry, entryLimit);
    return entry;
}

bool isHelpEntry(const ShortString& entry) { return entry.length > 0 && entry.text[0] == '/'; }

// Lays out the help entries from firstMessage on: 4 blanks of indent, a left column of 32
// characters for entries that end in a backslash, then the right column.
void printHelpPage(std::uint8_t firstMessage) {
    MessageCursor cursor;
    ShortString entry = nextHelpEntry(cursor, firstMessage);
    bool leftColumnFree = true;
    do {
        if (entry.length == 1) entry = makeShortString("\\");
        if (leftColumnFree) printText(spaces(indentWidth));
        if (entry.text[entry.length - 1] == '\\') {
            if (entry.length <= leftColumnWidth) {
                for (std::uint8_t i = entry.length - 1; i < leftColumnWidth; ++i) entry.text[i] = ' ';
            }
            entry.length = leftColumnWidth;
            printText(entry);
            leftColumnFree = false;
        } else {
            printTextLine(entry);
            leftColumnFree = true;
        }
        entry = nextHelpEntry(cursor, 1);
    } while (isHelpEntry(entry));
}

void printMemoryLine() {
    printMessage(messageAvailableMemory);
    printText(makeShortString(std::to_string(freeMemory())));
    printMessageLine(messageBytes);
}

// The page of /H, /? or /HELP after the banner: a blank line, the first usage line, the
// entries and the memory line.
void printHelp(std::uint8_t firstMessage) {
    printNewLine();
    printMessageLine(messageUsage);
    printMessageLine(messageOptionsAre);
    printHelpPage(firstMessage);
    printNewLine();
    printMemoryLine();
}

}  // namespace

void answerCommandLineRequest(CommandLineRequest request) {
    if (request == CommandLineRequest::none) return;
    liftQuietAndQuieter();
    if (wasMissingAtStart(standardOutput)) failWith(errorInvalidHandle);  // nowhere to show it
    directConsoleTo(standardOutput);
    printBanner();
    if (request == CommandLineRequest::help) printHelp(messageDetailedHelp);
    const ConsoleWrites writes = directConsoleTo(standardError);
    if (writes.error != noError) failWith(writes.error);
    endRun(0);
}

void showHelpOrUsage() {
    const std::uint8_t code = runSettings.outputCode;
    if (code != codeHelpRequested && code != codeNothingToDo) {
        printBanner();
        return;
    }
    liftQuietAndQuieter();
    printBanner();
    if (code == codeNothingToDo) {
        printNewLine();
        printMessageLine(messageUsage);
        printMessageLine(messageUsageHelp);
    } else {
        printHelp(runSettings.helpFirstMessage);
    }
    endRun(0);
}

}  // namespace xel
