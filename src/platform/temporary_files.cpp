// Every temporary file is a new file of a name of its own, created exclusively beside its input:
// nothing that stands at any name is waited for, opened, followed, reused or removed.
#include "platform/temporary_files.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/random.h>
#endif

#include "platform/host_calls.h"
#include "platform/host_errors.h"
#include "platform/test_seams.h"

namespace xel {

namespace {

// A suffix of six letters and digits for a temporary name, from the system's random source (the
// time and process number where that fails): only O_EXCL makes the name safe; the randomness
// keeps runs in one directory from trying the same names.
std::string temporarySuffix() {
    if (std::optional<std::string> suffix = takeOverriddenSuffix()) return std::move(*suffix);
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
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
                              static_cast<std::uint64_t>(getpid()) << 20 ^ static_cast<std::uint64_t>(now.tv_sec);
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

}  // namespace

bool isTemporaryName(std::string_view name) { return name.starts_with(temporaryNamePrefix); }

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

DosError mayCreateIn(const DirectoryRef& directory) {
    if (faccessat(directoryDescriptor(directory), ".", W_OK | X_OK, AT_EACCESS) == 0) return noError;
    return dosErrorFromErrno(errno);
}

void removeTemporaryFile(Handle handle, const DirectoryRef& directory, const std::string& name) {
    struct stat opened {
    }, atName{};
    const int fd = directoryDescriptor(directory);
    if (fstat(handle, &opened) == 0 && fstatat(fd, name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(opened, atName)) {
        unlinkat(fd, name.c_str(), 0);
    }
    close(handle);
}

DosError replaceFile(const DirectoryRef& directory, const std::string& from, const std::string& to, Handle file) {
    const int fd = directoryDescriptor(directory);
    struct stat own {};
    struct stat atName {};
    if (fstat(file, &own) != 0) return dosErrorFromErrno(errno);
    if (fstatat(fd, from.c_str(), &atName, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(own, atName)) {
        return errorAccessDenied;
    }
    if (renameat(fd, from.c_str(), fd, to.c_str()) != 0) {
        return errno == EBUSY || errno == EXDEV ? errorNotReplaceable : dosErrorFromErrno(errno);
    }
    if (fstatat(fd, to.c_str(), &atName, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(own, atName)) {
        return errorAccessDenied;  // swapped between the check and the rename
    }
    return flushDirectory(fd);
}

}  // namespace xel
