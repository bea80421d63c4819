#include "report/error_report.h"

#include "driver/run_settings.h"
#include "platform/interrupts.h"
#include "report/messages.h"
#include "report/status_lines.h"

namespace xel {

namespace {

constexpr std::uint8_t invalidOptionCode = 255;
constexpr std::uint8_t messageErrorPrefix = 39;
constexpr std::uint8_t messageInvalidOption = 52;

// The message of an error code: the first row of the code table that holds it.
std::uint8_t errorMessageFor(std::uint8_t code) {
    if (code == 2) return 40;                                   // File not found.
    if (code == 3) return 41;                                   // Path not found.
    if (code == 5) return 42;                                   // File access denied.
    if (code == 4 || (code >= 6 && code <= 17)) return 43;      // DOS error.
    if (code == 101) return 44;                                 // Disk full.
    if (code == 100 || (code >= 102 && code <= 106)) return 45; // I/O error.
    if (code == 150) return 46;                                 // Disk is write-protected.
    if (code == 152) return 47;                                 // Drive not ready.
    if (code == 151 || (code >= 153 && code <= 162)) return 48; // Critical error.
    if (code == 203) return 49;                                 // Out of memory.
    if ((code >= 200 && code <= 202) || (code >= 204 && code <= 215)) return 50;  // Internal error.
    if (code == invalidOptionCode) return messageInvalidOption;
    return 51;                                                  // Unknown error.
}

}  // namespace

void reportError(const RunEnd& end) {
    beginTermination();
    if (breakStateAtStart) setBreakChecking(true);
    if (!end.isError) return;

    const std::uint8_t message = errorMessageFor(end.exitCode);
    if (!statusLineDone) printNewLine();
    runSettings.quiet = 0;
    if (!runSettings.quieter) printNewLine();
    printMessage(messageErrorPrefix);
    if (end.exitCode == invalidOptionCode) {
        printMessage(messageInvalidOption);
        ShortString quoted = makeShortString("'");
        printText(quoted);
        printText(currentArgument);
        printTextLine(quoted);
    } else {
        printMessageLine(message);
    }
}

}  // namespace xel
