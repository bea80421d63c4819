/*
 * Fills gaps among the standard descriptors with /dev/null, remembers which ones it filled, and
 * tells devices from files by their stat mode. The filling must run before other files are opened,
 * since a gap goes to the next open.
 */
#include "platform/handles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <unistd.h>

namespace xel {

namespace {
constexpr std::uint16_t deviceIsConsoleInput = 0x01;
constexpr std::uint16_t deviceIsNull = 0x04;

bool missingAtStart[standardError + 1] = {};
}  // namespace

void openMissingStandardHandles() {
    // Ascending order matters: with 0 and 2 closed, 0 is filled first, so the open for 2 cannot
    // land on 0.
    for (Handle handle = standardInput; handle <= standardError; ++handle) {
        if (fcntl(handle, F_GETFD) != -1 || errno != EBADF) continue;
        missingAtStart[handle] = true;
        // open takes the lowest free number, which is this handle.
        const int opened = open("/dev/null", handle == standardInput ? O_RDONLY : O_WRONLY);
        if (opened != handle && opened >= 0) close(opened);
    }
}

bool wasMissingAtStart(Handle handle) {
    return handle >= standardInput && handle <= standardError && missingAtStart[handle];
}

std::uint16_t deviceInformation(Handle handle) {
    struct stat status {};
    if (fstat(handle, &status) != 0) return 0;
    const bool isStandardHandle = handle >= standardInput && handle <= standardError;
    // A FIFO on handle 0 therefore gives 0, but on handle 5 it gives 0x80. A terminal gives 0x83.
    const bool isCharacter = isStandardHandle ? S_ISCHR(status.st_mode) : !S_ISREG(status.st_mode);
    if (!isCharacter) return 0;
    std::uint16_t information = deviceIsCharacter;
    if (S_ISCHR(status.st_mode) && isatty(handle)) {
        information |= deviceIsConsoleInput | deviceIsConsoleOutput;
    } else if (S_ISCHR(status.st_mode)) {
        information |= deviceIsNull;
    }
    return information;
}

bool isPipeOrSocket(Handle handle) {
    struct stat status {};
    return fstat(handle, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

}  // namespace xel
