#include "platform/host_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>

#include "platform/host_errors.h"

namespace xel {

bool isDiskFullErrno(int errorNumber) { return errorNumber == ENOSPC || errorNumber == EDQUOT || errorNumber == EFBIG; }

bool isWouldBlock(int errorNumber) { return errorNumber == EAGAIN || errorNumber == EWOULDBLOCK; }

void waitUntilReady(int fd, short events) {
    pollfd request{fd, events, 0};
    poll(&request, 1, -1);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool isFile(const struct stat& status, const FileIdentity& identity) {
    return static_cast<std::uint64_t>(status.st_dev) == identity.device &&
           static_cast<std::uint64_t>(status.st_ino) == identity.inode;
}

DosError refusedOpen(int failure, const FileLocation& location) {
    struct stat status {};
    if (failure == ELOOP || failure == EMLINK ||
        (fstatat(directoryDescriptor(location.directory), location.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(status.st_mode))) {
        return errorAccessDenied;
    }
    if (failure == ENOSPC || failure == EDQUOT) return errorDiskFull;
    return dosErrorFromErrno(failure);
}

std::timespec modifiedTime(const struct stat& status) {
#ifdef __APPLE__
    return status.st_mtimespec;
#else
    return status.st_mtim;
#endif
}

bool isUnchanged(const struct stat& status, const FileIdentity& read) {
    const std::timespec modified = modifiedTime(status);
    return status.st_size == read.size && modified.tv_sec == read.modified.tv_sec &&
           modified.tv_nsec == read.modified.tv_nsec;
}

}  // namespace xel
