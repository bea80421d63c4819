// Locks on the input are flocks: advisory, on the open file, released when it is closed. The
// dry run asks the kernel's list of locks instead of taking one.
#include "platform/input_locks.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <system_error>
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

// The next part of text up to the separator, which is passed over.
std::string_view nextPart(std::string_view& text, char separator) {
    const std::size_t end = text.find(separator);
    const std::string_view part = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return part;
}

// A whole field as a number in the base.
bool readNumber(std::string_view text, int base, unsigned long long& number) {
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number, base);
    return !text.empty() && error == std::errc() && stop == end;
}

struct Device {
    unsigned long long major = 0;
    unsigned long long minor = 0;
    bool operator==(const Device&) const = default;
};

// "major:minor", in decimal.
bool readDevice(std::string_view text, Device& device) {
    return readNumber(nextPart(text, ':'), 10, device.major) && readNumber(text, 10, device.minor);
}

// The whole of a file of /proc, or nothing where it cannot be read.
std::string readWhole(const char* path) {
    std::string text;
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

// The device of the file system that holds the file, which /proc/locks names: on btrfs it is not
// the device stat gives (each subvolume has one of its own), so it is read from the line of the
// file's mount in /proc/self/mountinfo ("51 30 0:44 / /mnt rw ...", the device in decimal).
bool fileSystemDevice(int fd, Device& device) {
    struct statx mount {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &mount) != 0 || (mount.stx_mask & STATX_MNT_ID) == 0) return false;
    const std::string mounts = readWhole("/proc/self/mountinfo");
    std::string_view rest = mounts;
    while (!rest.empty()) {
        std::string_view line = nextPart(rest, '\n');
        unsigned long long id = 0;
        if (!readNumber(nextField(line), 10, id) || id != mount.stx_mnt_id) continue;
        nextField(line);  // the parent's mount
        return readDevice(nextField(line), device);
    }
    return false;
}

// A flock that /proc/locks lists: "1: FLOCK  ADVISORY  WRITE 4242 fe:00:1234 0 EOF", the device
// in hexadecimal. A waiter's line ("1: -> FLOCK ...") holds nothing; record locks (POSIX,
// OFDLCK) and leases never refuse a flock.
struct ListedLock {
    bool exclusive = false;
    Device device;
    unsigned long long inode = 0;
};

bool readFlock(std::string_view line, ListedLock& lock) {
    nextField(line);  // the number
    if (nextField(line) != "FLOCK") return false;
    nextField(line);  // ADVISORY
    const std::string_view type = nextField(line);
    nextField(line);                           // the holder's process
    std::string_view where = nextField(line);  // major:minor:inode
    lock.exclusive = type == "WRITE";
    return (lock.exclusive || type == "READ") && readNumber(nextPart(where, ':'), 16, lock.device.major) &&
           readNumber(nextPart(where, ':'), 16, lock.device.minor) && readNumber(where, 10, lock.inode);
}

}  // namespace

bool wouldBeRefused(Handle handle, LockKind kind) {
    struct stat file {};
    if (fstat(handle, &file) != 0) return false;
    const Device statDevice{::major(file.st_dev), ::minor(file.st_dev)};
    Device ownDevice;
    bool ownDeviceRead = false, ownDeviceKnown = false;
    const std::string locks = readWhole("/proc/locks");
    std::string_view rest = locks;
    while (!rest.empty()) {
        ListedLock lock;
        if (!readFlock(nextPart(rest, '\n'), lock) || lock.inode != static_cast<unsigned long long>(file.st_ino)) {
            continue;
        }
        if (!lock.exclusive && kind == LockKind::shared) continue;  // readers share
        if (lock.device == statDevice) return true;
        if (!ownDeviceRead) {  // asked only of a lock on an inode of the same number
            ownDeviceKnown = fileSystemDevice(handle, ownDevice);
            ownDeviceRead = true;
        }
        if (ownDeviceKnown && lock.device == ownDevice) return true;
    }
    return false;
}

#else

bool wouldBeRefused(Handle, LockKind) { return false; }  // the host lists no locks

#endif

}  // namespace xel
