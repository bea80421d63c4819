#include "platform/file_services.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <climits>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/interrupts.h"

namespace xel {

namespace {

// DOS codes for the errno values that have a close DOS counterpart outside the main table.
// Each of them, like every unknown errno, shows as "DOS error.".
constexpr DosError dosInsufficientMemory = 8;
constexpr DosError dosInvalidData = 13;  // every errno without a better DOS counterpart
constexpr DosError dosNotSameDevice = 17;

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

bool isSymbolicLink(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
                    checkInterrupt();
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
            return 2;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ETXTBSY:
        case EEXIST:
            return 5;
        case EBADF:
            return 6;
        case EROFS:
            return 150;
        case ENXIO:
        case ENODEV:
            return 152;
        case EIO:
            return 162;
        case ENOMEM:
            return dosInsufficientMemory;
        case EXDEV:
            return dosNotSameDevice;
        default:
            return dosInvalidData;
    }
}

DosError openForReading(const std::string& path, Handle& handle) {
    // Non-blocking, so that opening a FIFO or a device by name cannot hang the run.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return dosErrorFromErrno(errno);
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) clearNonBlocking(fd);
    handle = fd;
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
    return noError;
}

DosError createTemporaryFile(const std::string& path, const FileIdentity& like, Handle& handle) {
    for (;;) {
        // Whatever stands at the name and is not a regular file is never opened, let alone
        // written: a device could act on the open itself.
        struct stat before {};
        if (lstat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) return 5;

        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
                                              O_NOCTTY,
                            like.mode & 0777);
        if (fd < 0) {
            const int failure = errno;
            // Refusing a link gives ELOOP on Linux and macOS, EMLINK on FreeBSD.
            if (failure == ELOOP || failure == EMLINK || isSymbolicLink(path)) return 5;
            if (failure == ENOSPC || failure == EDQUOT) return errorDiskFull;
            return dosErrorFromErrno(failure);
        }
        struct stat opened {};
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            close(fd);
            return 5;
        }
        clearNonBlocking(fd);

        // A second XEL in the same directory waits here until the first has closed its file.
        int locked;
        do {
            locked = flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
            const int failure = errno;
            close(fd);
            return dosErrorFromErrno(failure);
        }

        // While we waited, the holder may have renamed its file over its input: then the name
        // is free again or belongs to another file, and this one must not be touched.
        struct stat atName {};
        if (lstat(path.c_str(), &atName) != 0 || !S_ISREG(atName.st_mode) ||
            !sameFile(atName, opened)) {
            close(fd);
            continue;
        }
        // A leftover of ours has one name. A second link makes it some other file as well,
        // which truncating would destroy.
        if (atName.st_nlink > 1) {
            close(fd);
            return 5;
        }

        int result;
        do {
            result = ftruncate(fd, 0);
        } while (result != 0 && errno == EINTR);
        // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
        if (result == 0 && geteuid() == 0) result = fchown(fd, like.owner, like.group);
        if (result == 0) result = fchmod(fd, like.mode & 07777);
        if (result != 0) {
            const int failure = errno;
            close(fd);
            return dosErrorFromErrno(failure);
        }
        handle = fd;
        return noError;
    }
}

DosError openForRewrite(const std::string& path, std::int64_t length, Handle& handle) {
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return dosErrorFromErrno(errno);
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return 5;
    }
    clearNonBlocking(fd);
#ifdef __linux__
    if (length > 0) {
        int reserved;
        do {
            reserved = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length);
        } while (reserved != 0 && errno == EINTR);
        if (reserved != 0) {
            const int failure = errno;
            if (isDiskFullErrno(failure)) {
                close(fd);
                return errorDiskFull;
            }
            if (failure != EOPNOTSUPP && failure != ENOSYS) {
                close(fd);
                return dosErrorFromErrno(failure);
            }
            // The file system cannot reserve: the writes will tell.
        }
    }
#else
    (void)length;
#endif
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

DosError replaceFile(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0 ? noError : dosErrorFromErrno(errno);
}

DosError eraseFile(const std::string& path) {
    return unlink(path.c_str()) == 0 ? noError : dosErrorFromErrno(errno);
}

void resolveLinks(std::string& path) {
    if (!isSymbolicLink(path)) return;
    char resolved[PATH_MAX];
    // A dangling link, or a target too long to name: the open will say what is wrong.
    if (realpath(path.c_str(), resolved) == nullptr) return;
    path.assign(resolved);  // reuses the string's room: nothing allocated per file
}

}  // namespace xel
