/*
 * Sorts errno values and compares stat records for the reading, writing and opening code, which
 * decides from the answers whether to retry, report a short write or refuse a file.
 */
#include "platform/host_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>

#include "platform/host_errors.h"

namespace xel {

// EFBIG counts as full too, so the write loops end with a short count instead of an error.
bool isDiskFullErrno(int errorNumber) { return errorNumber == ENOSPC || errorNumber == EDQUOT || errorNumber == EFBIG; }

bool isWouldBlock(int errorNumber) { return errorNumber == EAGAIN || errorNumber == EWOULDBLOCK; }

void waitUntilReady(int fd, short events) {
    pollfd request{fd, events, 0};
    // Waits without a time limit. The result is not needed: if a signal ends the wait early, the
    // caller's loop repeats its read or write.
    poll(&request, 1, -1);
}

// Inode numbers are unique only within one device, so both must match.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool isFile(const struct stat& status, const FileIdentity& identity) {
    return static_cast<std::uint64_t>(status.st_dev) == identity.device &&
           static_cast<std::uint64_t>(status.st_ino) == identity.inode;
}

// The errno comes in as a parameter because the lookup here can overwrite it. Links are tested
// first, as dosErrorFromErrno would turn ELOOP into 3 instead of 5.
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

std::timespec changeTime(const struct stat& status) {
#ifdef __APPLE__
    return status.st_ctimespec;
#else
    return status.st_ctim;
#endif
}

namespace {

bool sameTime(const std::timespec& a, const std::timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool isUnchanged(const struct stat& status, const FileIdentity& read) {
    // A writer that keeps the size and sets the last-written time back still moves the change time.
    return status.st_size == read.size && sameTime(modifiedTime(status), read.modified) &&
           sameTime(changeTime(status), read.changed);
}

}  // namespace xel
