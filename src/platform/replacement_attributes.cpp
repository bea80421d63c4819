// A temporary file takes everything of the input that guards it (owner, group, ACLs and other
// extended attributes, permission bits) before it replaces it, or it does not replace it.
#include "platform/temporary_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/host_calls.h"
#include "platform/host_errors.h"

namespace xel {

namespace {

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

// A file capability is not carried: the kernel drops it on any write to the file, so the
// converted file would not keep it after a rewrite in place either, and only a process that may
// set capabilities could give it.
constexpr const char* capabilityAttribute = "security.capability";

bool attributesUnsupported(int errorNumber) {
    return errorNumber == ENOTSUP || errorNumber == EOPNOTSUPP || errorNumber == ENOSYS;
}

// Gives to the extended attributes of from, POSIX ACLs among them, and only those: an ACL that
// to inherited from its directory's default ACL would otherwise open a private file to others.
// An attribute that to already holds with the same value (a security label given by the
// system) is left as it is; a capability is never given. False when anything else cannot be
// reproduced.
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
        if (std::strcmp(name, capabilityAttribute) == 0) continue;
        if (!readAttribute(from, name, value)) {
            if (errno == noSuchAttribute) continue;  // removed in between
            return false;
        }
        if (isListed(present, name) && readAttribute(to, name, existing) && existing == value) continue;
        if (fsetxattr(to, name, value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}

}  // namespace

DosError mayTakeGroupOf(Handle input, const DirectoryRef& directory) {
    if (geteuid() == 0) return noError;
    struct stat file {
    }, folder{};
    if (fstat(input, &file) != 0 || fstat(directoryDescriptor(directory), &folder) != 0) {
        return dosErrorFromErrno(errno);
    }
    // A new file takes the directory's group where the directory is set-group-ID, else the
    // creator's; it may be given any group its owner is in.
    const gid_t created = (folder.st_mode & S_ISGID) != 0 ? folder.st_gid : getegid();
    if (file.st_gid == created || file.st_gid == getegid()) return noError;
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int got = getgroups(count, groups.data());
        for (int i = 0; i < got; ++i) {
            if (groups[static_cast<std::size_t>(i)] == file.st_gid) return noError;
        }
    }
    return errorAccessDenied;
}

DosError prepareReplacement(Handle temporary, Handle input, const FileLocation& location, const FileIdentity& read,
                            bool& changed) {
    changed = false;
    struct stat status {
    }, atName{};
    if (fstat(input, &status) != 0) return dosErrorFromErrno(errno);
    if (fstatat(directoryDescriptor(location.directory), location.name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) != 0) {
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
    reproduced = reproduced && fstat(temporary, &own) == 0 && (own.st_mode & 07777) == (status.st_mode & 07777) &&
                 own.st_gid == status.st_gid && (geteuid() != 0 || own.st_uid == status.st_uid);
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

}  // namespace xel
