#include "report/error_report.h"

#include "driver/run_settings.h"
#include "platform/interrupts.h"
#include "report/messages.h"
#include "report/status_lines.h"

namespace xel {

namespace {

constexpr std::uint8_t invalidOptionCode = 255;

// The error messages, in their order in the table.
enum ErrorMessage : std::uint8_t {
    fileNotFound = messageFileNotFound,
    pathNotFound,
    accessDenied,
    dosError,
    diskFull,
    ioError,
    characterNotConvertible,
    writeProtected,
    driveNotReady,
    criticalError,
    outOfMemory,
    internalError,
    unknownError,
};
static_assert(unknownError + 1 == messageInvalidOption);

// The message of an error code: the first row of the code table that holds it.
std::uint8_t errorMessageFor(std::uint8_t code) {
    if (code == 2) return fileNotFound;
    if (code == 3) return pathNotFound;
    if (code == 5) return accessDenied;
    if (code == 4 || (code >= 6 && code <= 17)) return dosError;
    if (code == 101) return diskFull;
    if (code == 100 || (code >= 102 && code <= 106)) return ioError;
    if (code == 107) return characterNotConvertible;
    if (code == 150) return writeProtected;
    if (code == 152) return driveNotReady;
    if (code == 151 || (code >= 153 && code <= 162)) return criticalError;
    if (code == 203) return outOfMemory;
    if ((code >= 200 && code <= 202) || (code >= 204 && code <= 215)) return internalError;
    if (code == invalidOptionCode) return messageInvalidOption;
    return unknownError;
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
