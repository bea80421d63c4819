// Which file a handle holds, and its last-written time.
#pragma once
#include <cstdint>
#include <ctime>

#include "platform/error_codes.h"
#include "platform/handles.h"

namespace xel {

// What a file is: which file (device and inode), its permission bits, owner and group, whether
// it is a regular file, and its size, last-written time and change time when it was identified,
// which tell whether it changed since. The change time is the kernel's own: a program can set the
// last-written time back (touch -d, cp -p, rsync -t), never the change time.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;  // permission bits
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    bool isRegular = false;
    std::int64_t size = 0;
    std::timespec modified{};
    std::timespec changed{};
};

// The last-written time of a file, in full precision.
struct FileTimestamp {
    std::timespec modified{};
};

DosError identifyHandle(Handle handle, FileIdentity& identity);

DosError readTimestamp(Handle handle, FileTimestamp& timestamp);
// Sets the last-written time; the access time is left alone.
DosError writeTimestamp(Handle handle, const FileTimestamp& timestamp);

}  // namespace xel
