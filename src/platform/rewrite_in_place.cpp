#include "platform/rewrite_in_place.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include "platform/host_calls.h"
#include "platform/host_errors.h"

namespace xel {

namespace {

bool hasFileSizeLimitBelow(std::int64_t length) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    return static_cast<std::uint64_t>(length) > static_cast<std::uint64_t>(limit.rlim_cur);
}

#ifdef __linux__
// File systems that write every overwritten block anew, so that no reservation can promise the
// room for an overwrite in place.
bool isCopyOnWrite(int fd) {
    struct statfs fileSystem {};
    if (fstatfs(fd, &fileSystem) != 0) return false;
    constexpr unsigned long zfsMagic = 0x2FC12FC1;
    constexpr unsigned long bcachefsMagic = 0xCA451A4E;
    constexpr unsigned long nilfsMagic = 0x3434;
    const unsigned long type = static_cast<unsigned long>(fileSystem.f_type);
    return type == BTRFS_SUPER_MAGIC || type == zfsMagic || type == bcachefsMagic || type == nilfsMagic;
}

// A file of the ext2/ext3/ext4 family that is not mapped by extents (ext2 and ext3 write none)
// has no fallocate: asked of its flags, which a read-only descriptor may read.
bool lacksReservation(int fd) {
    struct statfs fileSystem {};
    if (fstatfs(fd, &fileSystem) != 0 || fileSystem.f_type != EXT4_SUPER_MAGIC) return false;
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
    return (flags & FS_EXTENT_FL) == 0;
}
#endif

enum class Promise { reserved, cannot, diskFull, failed };

// Reserves length bytes over the file's range before any of it is overwritten.
Promise reserveForOverwrite(int fd, std::int64_t length) {
#ifdef __linux__
    if (isCopyOnWrite(fd)) return Promise::cannot;
    int result;
    do {
        result = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (isDiskFullErrno(errno)) return Promise::diskFull;
        if (errno == EOPNOTSUPP || errno == ENOSYS) return Promise::cannot;
        return Promise::failed;
    }
    return Promise::reserved;
#else
    (void)fd;
    (void)length;
    return Promise::cannot;
#endif
}

}  // namespace

DosError openForRewrite(const FileLocation& location, FileIdentity& input, std::int64_t length, Handle& handle,
                        Rewrite& outcome) {
    outcome = Rewrite::ready;
    // What is not a regular file now (a FIFO, a device, a link) is never opened for writing.
    struct stat found {};
    if (fstatat(directoryDescriptor(location.directory), location.name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
        return dosErrorFromErrno(errno);
    }
    if (!S_ISREG(found.st_mode)) return errorAccessDenied;
    const int fd = openat(directoryDescriptor(location.directory), location.name.c_str(),
                          O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return refusedOpen(errno, location);
    // The file written must be the file that was read: the name may have been given to another
    // file since, or the file may have grown (a logger appended a line).
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !isFile(status, input)) {
        close(fd);
        return errorAccessDenied;
    }
    if (!isUnchanged(status, input)) {
        close(fd);
        outcome = Rewrite::changed;
        return noError;
    }
    // The non-blocking flag of the open stays: it changes nothing for a regular file.
    if (length > 0) {
        if (hasFileSizeLimitBelow(length)) {
            close(fd);
            return errorDiskFull;
        }
        const Promise promise = reserveForOverwrite(fd, length);
        if (promise != Promise::reserved) {
            const int failure = errno;
            if (promise == Promise::cannot) {
                // A refused fallocate may still have set the file's times (ext3 under the ext4
                // driver does): the file itself has not changed since the check above.
                struct stat after {};
                if (fstat(fd, &after) == 0 && after.st_size == input.size) {
                    input.modified = modifiedTime(after);
                    input.changed = changeTime(after);
                }
            }
            close(fd);
            if (promise == Promise::cannot) {
                outcome = Rewrite::cannotPromise;
                return noError;
            }
            return promise == Promise::diskFull ? errorDiskFull : dosErrorFromErrno(failure);
        }
    }
    handle = fd;
    return noError;
}

bool isBeyondFileSizeLimit(std::int64_t length) { return hasFileSizeLimitBelow(length); }

DosError predictRewrite(Handle input, std::int64_t length, bool& throughTemporaryFile) {
    throughTemporaryFile = false;
    if (length <= 0) return noError;
    if (hasFileSizeLimitBelow(length)) return errorDiskFull;
#ifdef __linux__
    throughTemporaryFile = isCopyOnWrite(input) || lacksReservation(input);
#else
    (void)input;
    throughTemporaryFile = true;
#endif
    return noError;
}

}  // namespace xel
