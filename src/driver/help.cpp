#include "driver/help.h"

#include <string>

#include "driver/run_settings.h"
#include "platform/free_memory.h"
#include "report/messages.h"
#include "report/run_end.h"

namespace xel {

namespace {

constexpr std::uint8_t entryLimit = 40;
constexpr std::uint8_t leftColumnWidth = 32;
constexpr std::uint8_t indentWidth = 4;

ShortString nextHelpEntry(std::uint8_t step) {
    ShortString entry = nextMessage(step);
    cutString(entry, entryLimit);
    return entry;
}

bool isHelpEntry(const ShortString& entry) { return entry.length > 0 && entry.text[0] == '/'; }

// Lays out the help entries from firstMessage on: 4 blanks of indent, a left column of 32
// characters for entries that end in a backslash, then the right column.
void printHelpPage(std::uint8_t firstMessage) {
    rewindMessages();
    ShortString entry = nextHelpEntry(firstMessage);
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
        entry = nextHelpEntry(1);
    } while (isHelpEntry(entry));
}

void printMemoryLine() {
    printMessage(messageAvailableMemory);
    printText(makeShortString(std::to_string(freeMemory())));
    printMessageLine(messageBytes);
}

}  // namespace

void showHelpOrUsage() {
    const std::uint8_t code = runSettings.outputCode;
    if (code != codeHelpRequested && code != codeNothingToDo) {
        printBanner();
        return;
    }
    runSettings.quiet = 0;
    runSettings.quieter = 0;
    printBanner();
    printNewLine();
    if (code == codeNothingToDo) {
        printMessageLine(messageUsage);
        printMessageLine(messageUsage + 1);
    } else {
        printMessageLine(messageUsage);
        printMessageLine(messageOptionsAre);
        printHelpPage(runSettings.helpFirstMessage);
        printNewLine();
        printMemoryLine();
    }
    endRun(0);
}

}  // namespace xel
