#include "platform/file_services.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#ifdef __linux__
#include <sys/random.h>
#endif
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include "platform/interrupts.h"

namespace xel {

namespace {

bool isDiskFullErrno(int errorNumber) {
    return errorNumber == ENOSPC || errorNumber == EDQUOT || errorNumber == EFBIG;
}

bool isWouldBlock(int errorNumber) { return errorNumber == EAGAIN || errorNumber == EWOULDBLOCK; }

// A descriptor inherited in non-blocking mode (a terminal shared with another program) answers
// EAGAIN; waiting for it is what a blocking DOS handle would have done.
void waitUntilReady(int fd, short events) {
    pollfd request{fd, events, 0};
    poll(&request, 1, -1);
}

void clearNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isFile(const struct stat& status, const FileIdentity& identity) {
    return static_cast<std::uint64_t>(status.st_dev) == identity.device &&
           static_cast<std::uint64_t>(status.st_ino) == identity.inode;
}

// An open with O_NOFOLLOW that failed: a symbolic link in the place of the file is refused with
// 5, whatever errno the refusal gives (ELOOP on Linux and macOS, EMLINK on FreeBSD).
DosError refusedOpen(int failure, const FileLocation& location) {
    struct stat status {};
    if (failure == ELOOP || failure == EMLINK ||
        (fstatat(directoryDescriptor(location.directory), location.name.c_str(), &status,
                 AT_SYMLINK_NOFOLLOW) == 0 &&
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

// Whether the file still has the size and last-written time it had when it was read.
bool isUnchanged(const struct stat& status, const FileIdentity& read) {
    const std::timespec modified = modifiedTime(status);
    return status.st_size == read.size && modified.tv_sec == read.modified.tv_sec &&
           modified.tv_nsec == read.modified.tv_nsec;
}

// A suffix of six letters and digits for a temporary name, from the system's random source (the
// time and process number where that fails): only O_EXCL makes the name safe; the randomness
// keeps runs in one directory from trying the same names.
std::string temporarySuffix() {
    static constexpr char alphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    bool random = false;
#ifdef __linux__
    random = getrandom(bytes, sizeof bytes, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bytes);
#elif defined(__APPLE__)
    arc4random_buf(bytes, sizeof bytes);
    random = true;
#endif
    if (!random) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::uint64_t mixed = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ULL ^
                              static_cast<std::uint64_t>(getpid()) << 20 ^
                              static_cast<std::uint64_t>(now.tv_sec);
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(mixed);
            mixed = mixed * 6364136223846793005ULL + 1442695040888963407ULL;
            mixed ^= mixed >> 29;
        }
    }
    std::string suffix(".");
    for (const unsigned char byte : bytes) suffix += alphabet[byte % (sizeof alphabet - 1)];
    return suffix;
}

// The extended-attribute calls, which macOS spells with a position and options.
#ifdef __APPLE__
ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size) {
    return ::fgetxattr(fd, name, value, size, 0, 0);
}
ssize_t flistxattr(int fd, char* names, std::size_t size) { return ::flistxattr(fd, names, size, 0); }
int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
    return ::fsetxattr(fd, name, value, size, 0, flags);
}
int fremovexattr(int fd, const char* name) { return ::fremovexattr(fd, name, 0); }
constexpr int noSuchAttribute = ENOATTR;
#else
constexpr int noSuchAttribute = ENODATA;
#endif

// Reads the value of one extended attribute into value; false with errno set.
bool readAttribute(int fd, const char* name, std::vector<char>& value) {
    for (;;) {
        const ssize_t size = fgetxattr(fd, name, nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;  // grown in between: ask again
    }
}

// The names of a file's extended attributes, each ended by a zero byte; false with errno set.
bool listAttributes(int fd, std::vector<char>& names) {
    for (;;) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) return false;
        names.resize(static_cast<std::size_t>(size));
        if (size == 0) return true;
        const ssize_t got = flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

bool isListed(const std::vector<char>& names, const char* name) {
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        if (std::strcmp(names.data() + at, name) == 0) return true;
    }
    return false;
}

bool attributesUnsupported(int errorNumber) {
    return errorNumber == ENOTSUP || errorNumber == EOPNOTSUPP || errorNumber == ENOSYS;
}

// Gives to the extended attributes of from, POSIX ACLs among them, and only those: an ACL that
// to inherited from its directory's default ACL would otherwise open a private file to others.
// An attribute that to already holds with the same value (a security label given by the
// system) is left as it is. False when anything cannot be reproduced.
bool copyExtendedAttributes(int from, int to) {
    std::vector<char> names, present, value, existing;
    if (!listAttributes(from, names)) {
        if (!attributesUnsupported(errno)) return false;
        names.clear();
    }
    if (!listAttributes(to, present)) {
        if (!attributesUnsupported(errno)) return false;
        return names.empty();
    }
    for (std::size_t at = 0; at < present.size(); at += std::strlen(present.data() + at) + 1) {
        const char* name = present.data() + at;
        if (!isListed(names, name) && fremovexattr(to, name) != 0) return false;
    }
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        if (!readAttribute(from, name, value)) {
            if (errno == noSuchAttribute) continue;  // removed in between
            return false;
        }
        if (isListed(present, name) && readAttribute(to, name, existing) && existing == value)
            continue;
        if (fsetxattr(to, name, value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}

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
    return type == BTRFS_SUPER_MAGIC || type == zfsMagic || type == bcachefsMagic ||
           type == nilfsMagic;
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

// Makes a rename in the directory reach the disk. A directory that may not be read was opened
// for lookups only and cannot be flushed by itself: then everything is.
DosError flushDirectory(int directory) {
    int result;
    do {
        result = fsync(directory);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return noError;
    const int failure = errno;
    if (failure == EBADF) {
        sync();
        return noError;
    }
    // Some file systems have nothing to flush for a directory and say so.
    if (failure != EINVAL && failure != EROFS) return dosErrorFromErrno(failure);
    return noError;
}

// Writes all of length bytes; false with errno set when a write is refused.
bool writeFully(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// An unnamed temporary file in $TMPDIR (or /tmp): gone from the directory as soon as it exists.
int createSpoolFile() {
    const char* directory = std::getenv("TMPDIR");
    if (directory == nullptr || *directory == '\0') directory = "/tmp";
#ifdef O_TMPFILE
    const int fd = open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string name = std::string(directory) + "/xel-spool-XXXXXX";
    const int named = mkstemp(name.data());
    if (named < 0) return -1;
    unlink(name.c_str());
    fcntl(named, F_SETFD, FD_CLOEXEC);
    return named;
}

// Copies the rest of a piped standard input into an unnamed temporary file, which then takes
// the place of descriptor 0, positioned at the start of the copied data.
DosError spoolStandardInput() {
    const int spool = createSpoolFile();
    if (spool < 0) return isDiskFullErrno(errno) ? errorDiskFull : dosErrorFromErrno(errno);
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(standardInput, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            const int failure = errno;
            if (failure == EINTR) {
                if (isInterruptPending()) {
                    close(spool);
                    return errorInterrupted;
                }
                continue;
            }
            if (isWouldBlock(failure)) {
                waitUntilReady(standardInput, POLLIN);
                continue;
            }
            close(spool);
            return dosErrorFromErrno(failure);
        }
        if (!writeFully(spool, buffer, static_cast<std::size_t>(got))) {
            const int failure = errno;
            close(spool);
            return isDiskFullErrno(failure) ? errorDiskFull : dosErrorFromErrno(failure);
        }
    }
    if (lseek(spool, 0, SEEK_SET) < 0 || dup2(spool, standardInput) < 0) {
        const int failure = errno;
        close(spool);
        return dosErrorFromErrno(failure);
    }
    close(spool);
    return noError;
}

bool isPipeOrSocket(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

}  // namespace

DosError dosErrorFromErrno(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
            return errorFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return errorPathNotFound;
        case EMFILE:
        case ENFILE:
            return errorTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ETXTBSY:
        case EEXIST:
            return errorAccessDenied;
        case EBADF:
            return errorInvalidHandle;
        case EROFS:
            return errorWriteProtected;
        case ENXIO:
        case ENODEV:
            return errorDriveNotReady;
        case EIO:
            return errorDeviceFault;
        case ENOMEM:
            return errorInsufficientMemory;
        case EXDEV:
            return errorNotSameDevice;
        default:
            return errorInvalidData;
    }
}

bool isTemporaryName(std::string_view name) { return name.starts_with(temporaryNamePrefix); }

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

DosError identifyHandle(Handle handle, FileIdentity& identity) {
    struct stat status {};
    if (fstat(handle, &status) != 0) return dosErrorFromErrno(errno);
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.mode = status.st_mode & 07777;
    identity.owner = status.st_uid;
    identity.group = status.st_gid;
    identity.isRegular = S_ISREG(status.st_mode);
    identity.size = status.st_size;
    identity.modified = modifiedTime(status);
    return noError;
}

DosError lockForConversion(Handle handle, bool& inUse) {
    inUse = false;
    for (;;) {
        if (flock(handle, LOCK_EX | LOCK_NB) == 0) return noError;
        if (errno == EINTR) continue;
        if (isWouldBlock(errno)) {
            inUse = true;
            return noError;
        }
        // A file system without locks (some network file systems) takes none.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOTSUP) return noError;
        return dosErrorFromErrno(errno);
    }
}

DosError holdsFile(const FileLocation& location, Handle handle, bool& holds) {
    struct stat opened {}, atName {};
    if (fstat(handle, &opened) != 0) return dosErrorFromErrno(errno);
    holds = fstatat(directoryDescriptor(location.directory), location.name.c_str(), &atName,
                    AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(opened, atName);
    return noError;
}

DosError createTemporaryFile(const DirectoryRef& directory, std::string& name, Handle& handle) {
    constexpr int mostTries = 100;
    for (int tries = 0; tries < mostTries; ++tries) {
        std::string candidate(temporaryNamePrefix);
        candidate += temporarySuffix();
        const int fd = openat(directoryDescriptor(directory), candidate.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0) {
            name = std::move(candidate);
            handle = fd;
            return noError;
        }
        // Whatever stands at the name (a file, a link, a device) is never touched: another name.
        if (errno == EEXIST || errno == ELOOP || errno == EMLINK) continue;
        if (errno == ENOSPC || errno == EDQUOT) return errorDiskFull;
        return dosErrorFromErrno(errno);
    }
    return errorAccessDenied;
}

DosError prepareReplacement(Handle temporary, Handle input, const FileLocation& location,
                            const FileIdentity& read, bool& changed) {
    changed = false;
    struct stat status {}, atName {};
    if (fstat(input, &status) != 0) return dosErrorFromErrno(errno);
    if (fstatat(directoryDescriptor(location.directory), location.name.c_str(), &atName,
                AT_SYMLINK_NOFOLLOW) != 0) {
        return refusedOpen(errno, location);
    }
    if (!S_ISREG(atName.st_mode) || !sameFile(atName, status)) return errorAccessDenied;
    if (!isUnchanged(status, read)) {
        changed = true;
        return noError;
    }
    struct stat own {};
    bool reproduced = fstat(temporary, &own) == 0;
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits and any
    // file capabilities. Only root may give a file away; anyone may give it a group of theirs.
    if (reproduced && (own.st_uid != status.st_uid || own.st_gid != status.st_gid)) {
        const uid_t owner = geteuid() == 0 ? status.st_uid : static_cast<uid_t>(-1);
        if (geteuid() == 0 || own.st_gid != status.st_gid) {
            reproduced = fchown(temporary, owner, status.st_gid) == 0;
        }
    }
    reproduced = reproduced && copyExtendedAttributes(input, temporary);
    // The permission bits last: they also set the mask of an ACL copied above, as the input's.
    reproduced = reproduced && fchmod(temporary, status.st_mode & 07777) == 0;
    reproduced = reproduced && fstat(temporary, &own) == 0 &&
                 (own.st_mode & 07777) == (status.st_mode & 07777) && own.st_gid == status.st_gid &&
                 (geteuid() != 0 || own.st_uid == status.st_uid);
    if (!reproduced) return errorAccessDenied;

    int flushed;
    do {
        flushed = fsync(temporary);
    } while (flushed != 0 && errno == EINTR);
    if (flushed != 0 && errno != EINVAL) {
        return isDiskFullErrno(errno) ? errorDiskFull : dosErrorFromErrno(errno);
    }
    return noError;
}

void removeTemporaryFile(Handle handle, const DirectoryRef& directory, const std::string& name) {
    struct stat opened {}, atName {};
    const int fd = directoryDescriptor(directory);
    if (fstat(handle, &opened) == 0 &&
        fstatat(fd, name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, atName)) {
        unlinkat(fd, name.c_str(), 0);
    }
    close(handle);
}

DosError openForRewrite(const FileLocation& location, const FileIdentity& input,
                        std::int64_t length, Handle& handle, Rewrite& outcome) {
    outcome = Rewrite::ready;
    // What is not a regular file now (a FIFO, a device, a link) is never opened for writing.
    struct stat found {};
    if (fstatat(directoryDescriptor(location.directory), location.name.c_str(), &found,
                AT_SYMLINK_NOFOLLOW) != 0) {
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
    clearNonBlocking(fd);
    if (length > 0) {
        if (hasFileSizeLimitBelow(length)) {
            close(fd);
            return errorDiskFull;
        }
        const Promise promise = reserveForOverwrite(fd, length);
        if (promise != Promise::reserved) {
            const int failure = errno;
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

DosError readHandle(Handle handle, void* buffer, std::uint32_t count, std::uint32_t& transferred) {
    transferred = 0;
    auto* next = static_cast<char*>(buffer);
    while (transferred < count) {
        const ssize_t got = read(handle, next + transferred, count - transferred);
        if (got < 0) {
            if (errno == EINTR) {
                if (isInterruptPending()) return noError;  // the run acts on it
                continue;
            }
            if (isWouldBlock(errno)) {
                waitUntilReady(handle, POLLIN);
                continue;
            }
            return dosErrorFromErrno(errno);
        }
        if (got == 0) break;
        transferred += static_cast<std::uint32_t>(got);
        // A terminal or a pipe hands over what it has; only a regular file is read on to the
        // full count, so that a short count means its end.
        if (transferred < count) {
            struct stat status {};
            if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) break;
        }
    }
    return noError;
}

DosError writeHandle(Handle handle, const void* buffer, std::uint32_t count,
                     std::uint32_t& transferred, bool& readerGone) {
    transferred = 0;
    readerGone = false;
    for (;;) {
        const ssize_t written = write(handle, buffer, count);
        if (written >= 0) {
            transferred = static_cast<std::uint32_t>(written);
            return noError;
        }
        if (errno == EINTR) continue;
        if (isWouldBlock(errno)) {
            waitUntilReady(handle, POLLOUT);
            continue;
        }
        if (isDiskFullErrno(errno)) return noError;
        if (errno == EPIPE) {
            readerGone = true;
            return noError;
        }
        return dosErrorFromErrno(errno);
    }
}

DosError seekHandle(Handle handle, std::int64_t distance, int method, std::int64_t& position) {
    if (handle == standardInput && isPipeOrSocket(standardInput)) {
        const DosError spooled = spoolStandardInput();
        if (spooled != noError) return spooled;
    }
    const int whence = method == 0 ? SEEK_SET : method == 1 ? SEEK_CUR : SEEK_END;
    const off_t reached = lseek(handle, static_cast<off_t>(distance), whence);
    if (reached < 0) return dosErrorFromErrno(errno);
    position = reached;
    return noError;
}

DosError truncateAtPosition(Handle handle) {
    const off_t here = lseek(handle, 0, SEEK_CUR);
    if (here < 0) return dosErrorFromErrno(errno);
    int result;
    do {
        result = ftruncate(handle, here);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? noError : dosErrorFromErrno(errno);
}

DosError closeHandle(Handle handle) {
    if (handle >= standardInput && handle <= standardError) return noError;
    // After EINTR the descriptor is gone all the same (Linux, macOS): never close it twice.
    if (close(handle) != 0 && errno != EINTR) return dosErrorFromErrno(errno);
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
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = timestamp.modified;
    return futimens(handle, times) == 0 ? noError : dosErrorFromErrno(errno);
}

DosError replaceFile(const DirectoryRef& directory, const std::string& from, const std::string& to) {
    const int fd = directoryDescriptor(directory);
    if (renameat(fd, from.c_str(), fd, to.c_str()) != 0) return dosErrorFromErrno(errno);
    if (fd == AT_FDCWD) {
        const int current = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (current < 0) {
            sync();
            return noError;
        }
        const DosError flushed = flushDirectory(current);
        close(current);
        return flushed;
    }
    return flushDirectory(fd);
}

DosError eraseFile(const FileLocation& location) {
    return unlinkat(directoryDescriptor(location.directory), location.name.c_str(), 0) == 0
               ? noError
               : dosErrorFromErrno(errno);
}

DosError resolveLinks(FileLocation& location) {
    constexpr int mostLinksInARow = 40;  // as the kernel's own limit
    std::string target;
    for (int links = 0; links < mostLinksInARow; ++links) {
        const int directory = directoryDescriptor(location.directory);
        struct stat status {};
        if (fstatat(directory, location.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(status.st_mode)) {
            return noError;
        }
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
        if (const DosError opened = openDirectory(location.directory, directoryPart, next);
            opened != noError) {
            return opened;
        }
        location.directory = std::move(next);
        location.name = target.substr(slash + 1);
    }
    return errorPathNotFound;
}

}  // namespace xel
