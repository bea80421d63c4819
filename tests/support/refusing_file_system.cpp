// Loaded into xel with LD_PRELOAD by the end-to-end tests: a file system that refuses in ways no
// file system at hand can be made to on demand. Without its variables every call passes through.
//
//   XEL_STANDARD_OUTPUT_ROOM=<bytes>  standard output holds that many bytes more; a write that
//       does not fit whole moves nothing and fails with ENOSPC, as on a full disk that takes a
//       write whole or not at all.
//   XEL_LOCKS_REFUSED=<errno>  every lock (flock, lockf, fcntl record locks) fails with that
//       error, as on a file system without locks; each refusal appends a line to the file
//       XEL_LOCKS_REFUSED_LOG names.
//   XEL_CHANGE_TIME_FROZEN=1  every file's change time reads as 0, as on a file system whose
//       change time moves in coarse steps two changes within one step look alike: only the size
//       and the last-written time can then tell that a file changed.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

long long numberFrom(const char* name) {
    const char* text = getenv(name);
    return text == nullptr ? -1 : atoll(text);
}

long long standardOutputRoom = numberFrom("XEL_STANDARD_OUTPUT_ROOM");
const long long lockError = numberFrom("XEL_LOCKS_REFUSED");
const bool changeTimeFrozen = numberFrom("XEL_CHANGE_TIME_FROZEN") == 1;

int withChangeTimeFrozen(int result, struct stat* status) {
    if (result == 0 && changeTimeFrozen) status->st_ctim = timespec{};
    return result;
}

int refuseLock(const char* call) {
    if (const char* log = getenv("XEL_LOCKS_REFUSED_LOG")) {
        if (FILE* file = fopen(log, "a")) {
            fprintf(file, "%s\n", call);
            fclose(file);
        }
    }
    errno = static_cast<int>(lockError);
    return -1;
}

bool isRecordLock(int command) {
    return command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK || command == F_OFD_SETLKW;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t count) {
    static const auto realWrite = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd == 1 && standardOutputRoom >= 0) {
        if (static_cast<long long>(count) > standardOutputRoom) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t written = realWrite(fd, buffer, count);
        if (written > 0) standardOutputRoom -= written;
        return written;
    }
    return realWrite(fd, buffer, count);
}

int flock(int fd, int operation) {
    static const auto realFlock = next<int (*)(int, int)>("flock");
    if (lockError >= 0 && (operation & (LOCK_SH | LOCK_EX)) != 0) return refuseLock("flock");
    return realFlock(fd, operation);
}

int lockf(int fd, int command, off_t length) {
    static const auto realLockf = next<int (*)(int, int, off_t)>("lockf");
    if (lockError >= 0 && command != F_ULOCK) return refuseLock("lockf");
    return realLockf(fd, command, length);
}

int fcntl(int fd, int command, ...) {
    static const auto realFcntl = next<int (*)(int, int, ...)>("fcntl");
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (lockError >= 0 && isRecordLock(command)) {
        const auto* lock = static_cast<const struct flock*>(argument);
        if (lock->l_type != F_UNLCK) return refuseLock("fcntl");
    }
    return realFcntl(fd, command, argument);
}

int fstat(int fd, struct stat* status) {
    static const auto realFstat = next<int (*)(int, struct stat*)>("fstat");
    return withChangeTimeFrozen(realFstat(fd, status), status);
}

int fstatat(int directory, const char* name, struct stat* status, int flags) {
    static const auto realFstatat = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return withChangeTimeFrozen(realFstatat(directory, name, status, flags), status);
}

}  // extern "C"
