#include "report/error_report.h"

#include "driver/run_settings.h"
#include "platform/error_codes.h"
#include "platform/interrupts.h"
#include "report/messages.h"
#include "report/safe_points.h"
#include "report/shown_text.h"
#include "report/status_lines.h"

namespace xel {

namespace {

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

// The error table: the message of an error code (platform/error_codes.h) is that of the first
// row that holds it. Besides the codes the run raises, each row holds a range of codes that
// share the message.
std::uint8_t errorMessageFor(std::uint8_t code) {
    if (code == errorFileNotFound) return fileNotFound;
    if (code == errorPathNotFound) return pathNotFound;
    if (code == errorAccessDenied) return accessDenied;
    if (code == errorTooManyOpenFiles || (code >= 6 && code <= 17)) return dosError;
    if (code == errorDiskFull) return diskFull;
    if (code == errorShortRead || (code >= 102 && code <= 106)) return ioError;
    if (code == errorUnconvertible) return characterNotConvertible;
    if (code == errorWriteProtected) return writeProtected;
    if (code == errorDriveNotReady) return driveNotReady;
    if (code == 151 || (code >= 153 && code <= 162)) return criticalError;
    if (code == errorOutOfMemory) return outOfMemory;
    if ((code >= 200 && code <= 202) || (code >= 204 && code <= 215)) return internalError;
    if (code == errorInvalidOption) return messageInvalidOption;
    return unknownError;
}

}  // namespace

void reportError(const RunEnd& end, bool statusLineOpen, bool breakCheckingAtStart) {
    beginTermination();
    if (breakCheckingAtStart) setBreakChecking(true);
    if (!end.isError) return;

    const std::uint8_t message = errorMessageFor(end.exitCode);
    if (statusLineOpen) printNewLine();
    liftQuiet();
    if (!quieterInForce()) printNewLine();
    printMessage(messageErrorPrefix);
    if (end.exitCode == errorInvalidOption) {
        printMessage(messageInvalidOption);
        ShortString quoted = makeShortString("'");
        printText(quoted);
        printText(shownOnConsole(end.rejectedWord));  // shown as names are
        printTextLine(quoted);
    } else {
        printMessageLine(message);
    }
}

}  // namespace xel
