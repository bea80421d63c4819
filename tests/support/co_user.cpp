// Loaded into xel with LD_PRELOAD by the end-to-end tests: another user who acts at the one moment
// of a run that a race would have to hit, every time. Without its variables every call passes
// through.
//
//   XEL_CO_USER_MOMENT=<moment>  when the other user acts, once in the run:
//       lock     just after a lock on an input is taken, before the run checks its name;
//       write    just before the first open for writing (the input rewritten in place, or the
//                temporary file created), after a file in memory has been read whole;
//       rename   just after the temporary file is renamed over its input, before the run checks
//                the name;
//       turn     just before the file XEL_CO_USER_AT names is first opened for reading: its turn
//                has come, and the listing of its argument is done.
//   XEL_CO_USER_ACTS=<command>  what the other user does: a shell command, run in xel's working
//       directory while xel waits for it.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/types.h>

#include <string>

namespace {

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool acted = false;

void actAt(const char* moment) {
    const char* chosen = getenv("XEL_CO_USER_MOMENT");
    const char* command = getenv("XEL_CO_USER_ACTS");
    if (acted || chosen == nullptr || command == nullptr || strcmp(chosen, moment) != 0) return;
    acted = true;
    // The other user's programs run without this library, so that they never act in turn.
    const std::string saved = command;
    unsetenv("XEL_CO_USER_MOMENT");
    unsetenv("LD_PRELOAD");
    if (system(saved.c_str()) != 0) abort();  // a test whose other user failed has tested nothing
}

}  // namespace

extern "C" {

int flock(int fd, int operation) {
    static const auto realFlock = next<int (*)(int, int)>("flock");
    const int result = realFlock(fd, operation);
    if (result == 0 && (operation & (LOCK_SH | LOCK_EX)) != 0) actAt("lock");
    return result;
}

int openat(int directory, const char* name, int flags, ...) {
    static const auto realOpenat = next<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    // The run's own files are opened relative to their directory; /dev/null and the like are not.
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0 && name[0] != '/') actAt("write");
    const char* turnOf = getenv("XEL_CO_USER_AT");
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_DIRECTORY)) == 0 && turnOf != nullptr && strcmp(name, turnOf) == 0) {
        actAt("turn");
    }
    return realOpenat(directory, name, flags, mode);
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
    static const auto realRenameat = next<int (*)(int, const char*, int, const char*)>("renameat");
    const int result = realRenameat(fromDirectory, from, toDirectory, to);
    if (result == 0) actAt("rename");
    return result;
}

}  // extern "C"
