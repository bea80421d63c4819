/*
 * Reads and sets file metadata through an open handle, not a path, so a rename in between cannot
 * redirect a call to another file.
 */
#include "platform/file_identity.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/host_calls.h"
#include "platform/host_errors.h"

namespace xel {

DosError identifyHandle(Handle handle, FileIdentity& identity) {
    struct stat status {};
    // On failure identity keeps what the caller had in it.
    if (fstat(handle, &status) != 0) return dosErrorFromErrno(errno);
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    // The mask drops the file type but keeps the set-ID and sticky bits: 0100644 becomes 0644.
    identity.mode = status.st_mode & 07777;
    identity.owner = status.st_uid;
    identity.group = status.st_gid;
    identity.isRegular = S_ISREG(status.st_mode);
    identity.size = status.st_size;
    identity.modified = modifiedTime(status);
    identity.changed = changeTime(status);
    return noError;
}

DosError readTimestamp(Handle handle, FileTimestamp& timestamp) {
    struct stat status {};
    if (fstat(handle, &status) != 0) return dosErrorFromErrno(errno);
#ifdef __APPLE__
    timestamp.modified = status.st_mtimespec;
#else
    timestamp.modified = status.st_mtim;
#endif
    return noError;
}

DosError writeTimestamp(Handle handle, const FileTimestamp& timestamp) {
    timespec times[2];
    times[0].tv_sec = 0;
    // The first entry is the access time; with UTIME_OMIT futimens skips it, whatever tv_sec
    // holds.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = timestamp.modified;
    return futimens(handle, times) == 0 ? noError : dosErrorFromErrno(errno);
}

}  // namespace xel
