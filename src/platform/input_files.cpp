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

DosError openForReading(const FileLocation& location, Handle& handle, bool& isRegular, bool seenRegular) {
    isRegular = false;
    const int directory = directoryDescriptor(location.directory);
    const char* name = location.name.c_str();
    if (!seenRegular) {
        struct stat status {};
        if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return dosErrorFromErrno(errno);
        if (S_ISLNK(status.st_mode)) return errorAccessDenied;
        if (!S_ISREG(status.st_mode)) return noError;  // never opened
    }
    // Non-blocking, so that a FIFO put in the file's place in between cannot hang the run. The
    // flag stays: it changes nothing for a regular file, and anything else is closed unread.
    const int fd = openat(directory, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return refusedOpen(errno, location);
    handle = fd;
    isRegular = true;
    return noError;
}

bool holdsFile(const FileLocation& location, const FileIdentity& opened) {
    struct stat atName {};
    return fstatat(directoryDescriptor(location.directory), location.name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
           isFile(atName, opened);
}

namespace {

// The walk of resolveLinks. last is what its last lookup found, or failure the errno of that
// lookup when it failed.
DosError walkLinks(FileLocation& location, struct stat& last, int& failure) {
    constexpr int mostLinksInARow = 40;  // as the kernel's own limit
    std::string target;
    for (int links = 0;; ++links) {
        const int directory = directoryDescriptor(location.directory);
        failure = 0;
        if (fstatat(directory, location.name.c_str(), &last, AT_SYMLINK_NOFOLLOW) != 0) {
            failure = errno;
            return noError;
        }
        if (!S_ISLNK(last.st_mode)) return noError;
        // As many links in a row as the kernel follows, and a link more is a loop.
        if (links == mostLinksInARow) return errorPathNotFound;
        // The size fstatat gives may be 0 (some file systems) or stale: grow until it fits.
        std::size_t room = last.st_size > 0 ? static_cast<std::size_t>(last.st_size) + 1 : 256;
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

}  // namespace

DosError resolveLinks(FileLocation& location) {
    struct stat last {};
    int failure = 0;
    return walkLinks(location, last, failure);
}

DosError resolveLinks(FileLocation& location, bool& isRegular) {
    isRegular = false;
    struct stat last {};
    const int directory = directoryDescriptor(location.directory);
    if (fstatat(directory, location.name.c_str(), &last, AT_SYMLINK_NOFOLLOW) != 0) return dosErrorFromErrno(errno);
    if (!S_ISLNK(last.st_mode)) {  // the common case: one lookup
        isRegular = S_ISREG(last.st_mode);
        return noError;
    }
    // A link: its kind as the kernel follows it, since a link of /proc (/dev/stdin on a pipe)
    // names no path that the walk could follow.
    if (fstatat(directory, location.name.c_str(), &last, 0) != 0) return dosErrorFromErrno(errno);
    if (!S_ISREG(last.st_mode)) return noError;
    int failure = 0;
    if (const DosError walked = walkLinks(location, last, failure); walked != noError) return walked;
    if (failure != 0) return dosErrorFromErrno(failure);
    isRegular = S_ISREG(last.st_mode);
    return noError;
}

}  // namespace xel
