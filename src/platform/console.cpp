/*
 * Pushes console text to the current handle and keeps a record of the first refusal. Both live in
 * file-wide state: writeConsole adds to the record through noteRefusal, and directConsoleTo hands
 * it out and starts an empty one for the next handle.
 */
#include "platform/console.h"

#include <cerrno>
#include <unistd.h>

#include "platform/file_services.h"

namespace xel {

namespace {

Handle consoleHandle = standardError;
ConsoleWrites consoleWrites;

void noteRefusal(int failure) {
    if (consoleWrites.readerGone || consoleWrites.error != noError) return;  // the first counts
    if (failure == EPIPE) {
        consoleWrites.readerGone = true;
    } else if (failure == ENOSPC || failure == EDQUOT || failure == EFBIG || failure == 0) {
        consoleWrites.error = errorDiskFull;
    } else {
        consoleWrites.error = dosErrorFromErrno(failure);
    }
}

}  // namespace

void writeConsole(std::string_view text) {
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = write(consoleHandle, next, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {  // nothing more can be shown
            // A write that returns 0 sets no errno, so 0 is passed in its place and noteRefusal
            // counts it as a full disk.
            noteRefusal(written < 0 ? errno : 0);
            return;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

ConsoleWrites directConsoleTo(Handle handle) {
    const ConsoleWrites writes = consoleWrites;
    consoleHandle = handle;
    consoleWrites = ConsoleWrites{};
    return writes;
}

}  // namespace xel
