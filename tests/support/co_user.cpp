// Loaded into xel with LD_PRELOAD by the end-to-end tests: another user acts in the directory at
// an exact moment of a run. Without its variables every call passes through.
//
//   XEL_CO_USER_AT=<name>  the first time xel opens a file of that name for reading (its turn
//       has come, so the listing of its argument is done), the shell command XEL_CO_USER_DOES
//       runs in xel's working directory, and xel goes on once it has ended.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool acted = false;

bool isTheMoment(const char* path, int flags) {
    const char* name = getenv("XEL_CO_USER_AT");
    if (acted || name == nullptr || (flags & O_ACCMODE) != O_RDONLY || (flags & O_DIRECTORY) != 0) return false;
    const char* slash = strrchr(path, '/');
    return strcmp(slash == nullptr ? path : slash + 1, name) == 0;
}

void act() {
    acted = true;
    const char* command = getenv("XEL_CO_USER_DOES");
    if (command == nullptr) return;
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0) {
    }
}

using OpenAt = int (*)(int, const char*, int, ...);

int forward(const char* call, int directory, const char* path, int flags, mode_t mode) {
    const auto real = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, call));
    if (isTheMoment(path, flags)) act();
    return real(directory, path, flags, mode);
}

mode_t modeOf(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int openat(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return forward("openat", directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return forward("openat64", directory, path, flags, mode);
}

}  // extern "C"
