#include "platform/unwritable_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include "platform/host_errors.h"

namespace xel {

namespace {

#ifdef __linux__
// The flags asked of the file where statx does not report them: a file system without flags
// (ENOTTY, and some give EINVAL) has none.
bool hasFlagsThatRefuseWrites(int fd) {
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
    return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}
#endif

// A file of its own mount on a kernel that does not mark a mount's root: only a file mounted from
// another file system shows, by its device.
DosError isOnAnotherDevice(int fd, const FileLocation& location, bool& other) {
    struct stat file {
    }, folder{};
    if (fstat(fd, &file) != 0) return dosErrorFromErrno(errno);
    if (fstat(directoryDescriptor(location.directory), &folder) != 0) return dosErrorFromErrno(errno);
    other = file.st_dev != folder.st_dev;
    return noError;
}

}  // namespace

DosError writeBarriersOf(Handle input, const FileLocation& location, WriteBarriers& barriers) {
    barriers = WriteBarriers{};
#if defined(__linux__) && !defined(STATX_TYPE)  // a C library without statx
    barriers.appendOnlyOrImmutable = hasFlagsThatRefuseWrites(input);
    return isOnAnotherDevice(input, location, barriers.ownMount);
#elif defined(__linux__)
    struct statx status {};
    // An older kernel, or a sandbox that refuses the call (some container profiles give EPERM).
    if (statx(input, "", AT_EMPTY_PATH, STATX_TYPE, &status) != 0) {
        barriers.appendOnlyOrImmutable = hasFlagsThatRefuseWrites(input);
        return isOnAnotherDevice(input, location, barriers.ownMount);
    }
    constexpr std::uint64_t refusingWrites = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    if ((status.stx_attributes_mask & refusingWrites) == refusingWrites) {
        barriers.appendOnlyOrImmutable = (status.stx_attributes & refusingWrites) != 0;
    } else {
        barriers.appendOnlyOrImmutable = hasFlagsThatRefuseWrites(input);
    }
#ifdef STATX_ATTR_MOUNT_ROOT
    if ((status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        barriers.ownMount = (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        return noError;
    }
#endif
    return isOnAnotherDevice(input, location, barriers.ownMount);
#else
    struct stat status {};
    if (fstat(input, &status) != 0) return dosErrorFromErrno(errno);
    barriers.appendOnlyOrImmutable = (status.st_flags & (UF_APPEND | UF_IMMUTABLE | SF_APPEND | SF_IMMUTABLE)) != 0;
    return isOnAnotherDevice(input, location, barriers.ownMount);
#endif
}

}  // namespace xel
