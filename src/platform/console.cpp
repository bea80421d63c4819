#include "platform/console.h"

#include <cerrno>
#include <unistd.h>

#include "platform/file_services.h"

namespace xel {

namespace {

// Where console text goes, and how the writes there have gone since it was chosen.
struct Console {
    Handle handle = standardError;
    ConsoleWrites writes;
};

Console console;

void noteRefusal(int failure) {
    ConsoleWrites& writes = console.writes;
    if (writes.readerGone || writes.error != noError) return;  // the first counts
    if (failure == EPIPE) {
        writes.readerGone = true;
    } else if (failure == ENOSPC || failure == EDQUOT || failure == EFBIG || failure == 0) {
        writes.error = errorDiskFull;
    } else {
        writes.error = dosErrorFromErrno(failure);
    }
}

}  // namespace

void writeConsole(std::string_view text) {
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = write(console.handle, next, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {  // nothing more can be shown
            noteRefusal(written < 0 ? errno : 0);
            return;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

ConsoleWrites directConsoleTo(Handle handle) {
    const ConsoleWrites writes = console.writes;
    console = Console{handle, ConsoleWrites{}};
    return writes;
}

}  // namespace xel
