// Locks on the input are flocks: advisory, on the open file, released when it is closed. The
// dry run asks the kernel's list of locks instead of taking one.
#include "platform/input_locks.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif

#include "platform/host_calls.h"
#include "platform/host_errors.h"

namespace xel {

DosError lockForConversion(Handle handle, LockKind kind, bool& inUse) {
    inUse = false;
    const int operation = (kind == LockKind::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    for (;;) {
        if (flock(handle, operation) == 0) return noError;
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

#ifdef __linux__

namespace {

// The next field of a line, separated by blanks; empty at the line's end.
std::string_view nextField(std::string_view& line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = line.find(' ');
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
}

bool readNumber(std::string_view text, int base, unsigned long long& number) {
    if (text.empty()) return false;
    const std::string digits(text);
    char* end = nullptr;
    errno = 0;
    number = std::strtoull(digits.c_str(), &end, base);
    return errno == 0 && end == digits.c_str() + digits.size();
}

// Whether "major:minor:inode" (major and minor in hexadecimal, as the kernel lists them) names
// the file.
bool namesFile(std::string_view text, const struct stat& file) {
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    unsigned long long major = 0, minor = 0, inode = 0;
    return readNumber(text.substr(0, first), 16, major) &&
           readNumber(text.substr(first + 1, second - first - 1), 16, minor) &&
           readNumber(text.substr(second + 1), 10, inode) && major == ::major(file.st_dev) &&
           minor == ::minor(file.st_dev) && inode == static_cast<unsigned long long>(file.st_ino);
}

// One line of /proc/locks, "1: FLOCK  ADVISORY  WRITE 4242 fe:00:1234 0 EOF": whether it is a
// flock held on the file that refuses a lock of kind. A waiter's line ("1: -> FLOCK ...") holds
// nothing; record locks (POSIX, OFDLCK) and leases never refuse a flock.
bool refuses(std::string_view line, const struct stat& file, LockKind kind) {
    nextField(line);  // the number
    if (nextField(line) != "FLOCK") return false;
    nextField(line);  // ADVISORY
    const std::string_view type = nextField(line);
    nextField(line);  // the holder's process
    if (!namesFile(nextField(line), file)) return false;
    return type == "WRITE" || (type == "READ" && kind == LockKind::exclusive);
}

}  // namespace

bool wouldBeRefused(Handle handle, LockKind kind) {
    struct stat file {};
    if (fstat(handle, &file) != 0) return false;
    const int list = open("/proc/locks", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (list < 0) return false;
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = read(list, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(list);
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (refuses(line, file, kind)) return true;
    }
    return false;
}

#else

bool wouldBeRefused(Handle, LockKind) { return false; }  // the host lists no locks

#endif

}  // namespace xel
