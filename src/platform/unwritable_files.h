// What keeps a file from being rewritten or replaced whatever its permission bits say, root
// included: an append-only or immutable flag, and a mount on the file itself (a bind mount, as
// containers mount /etc/hosts), which no rename can replace.
#pragma once
#include "platform/error_codes.h"
#include "platform/file_location.h"
#include "platform/handles.h"

namespace xel {

struct WriteBarriers {
    bool appendOnlyOrImmutable = false;  // no rewrite and no rename over it can succeed
    bool ownMount = false;               // only a rewrite in place can change it
};

// The barriers of the file open on input, which is at location. The flags come from the file
// itself (statx where the file system reports them there, else FS_IOC_GETFLAGS); the mount from
// the kernel's mark of a mount's root (STATX_ATTR_MOUNT_ROOT), and where a kernel older than 5.8
// gives no such mark, from a device that is not its directory's.
DosError writeBarriersOf(Handle input, const FileLocation& location, WriteBarriers& barriers);

}  // namespace xel
