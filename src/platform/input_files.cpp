// The input is looked at in its directory before anything is opened: a FIFO, socket or device is
// never opened at all, and a regular file is opened without following a link at its name.
#include "platform/input_files.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_identity.h"
#include "platform/host_calls.h"
#include "platform/host_errors.h"

namespace xel {

DosError isRegularEntry(const FileLocation& location, bool& isRegular) {
    struct stat status {};
    if (fstatat(directoryDescriptor(location.directory), location.name.c_str(), &status, 0) != 0)
        return dosErrorFromErrno(errno);
    isRegular = S_ISREG(status.st_mode);
    return noError;
}

DosError openForReading(const FileLocation& location, Handle& handle, bool& isRegular) {
    isRegular = false;
    const int directory = directoryDescriptor(location.directory);
    const char* name = location.name.c_str();
    struct stat status {};
    if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return dosErrorFromErrno(errno);
    if (S_ISLNK(status.st_mode)) return errorAccessDenied;
    if (!S_ISREG(status.st_mode)) return noError;  // never opened
    // Non-blocking, so that a FIFO put in the file's place in between cannot hang the run.
    const int fd = openat(directory, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return refusedOpen(errno, location);
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return noError;
    }
    clearNonBlocking(fd);
    handle = fd;
    isRegular = true;
    return noError;
}

DosError holdsFile(const FileLocation& location, Handle handle, bool& holds) {
    struct stat opened {
    }, atName{};
    if (fstat(handle, &opened) != 0) return dosErrorFromErrno(errno);
    holds =
        fstatat(directoryDescriptor(location.directory), location.name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(opened, atName);
    return noError;
}

DosError resolveLinks(FileLocation& location) {
    constexpr int mostLinksInARow = 40;  // as the kernel's own limit
    std::string target;
    for (int links = 0;; ++links) {
        const int directory = directoryDescriptor(location.directory);
        struct stat status {};
        if (fstatat(directory, location.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode)) {
            return noError;
        }
        // As many links in a row as the kernel follows, and a link more is a loop.
        if (links == mostLinksInARow) return errorPathNotFound;
        // The size fstatat gives may be 0 (some file systems) or stale: grow until it fits.
        std::size_t room = status.st_size > 0 ? static_cast<std::size_t>(status.st_size) + 1 : 256;
        for (;;) {
            target.resize(room);
            const ssize_t got = readlinkat(directory, location.name.c_str(), target.data(), room);
            if (got < 0) return dosErrorFromErrno(errno);
            if (static_cast<std::size_t>(got) < room) {
                target.resize(static_cast<std::size_t>(got));
                break;
            }
            room *= 2;
        }
        if (target.empty()) return errorFileNotFound;
        // The target's directory is opened once, relative to the link's own directory.
        while (target.size() > 1 && target.back() == '/') target.pop_back();
        const std::size_t slash = target.rfind('/');
        if (slash == std::string::npos) {
            location.name = target;
            continue;
        }
        DirectoryRef next;
        const std::string directoryPart = slash == 0 ? std::string("/") : target.substr(0, slash);
        if (const DosError opened = openDirectory(location.directory, directoryPart, next); opened != noError) {
            return opened;
        }
        location.directory = std::move(next);
        location.name = target.substr(slash + 1);
    }
}

}  // namespace xel
