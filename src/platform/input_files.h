// The input of a conversion: found once, opened only when it is a regular file, never through a
// link at its name (its lock is in input_locks.h).
#pragma once
#include "platform/error_codes.h"
#include "platform/file_identity.h"
#include "platform/file_location.h"
#include "platform/handles.h"

namespace xel {

// Opens the file at location for reading, without following a link (the location is one that
// resolveLinks has resolved, so a link at it now is refused with 5) and without blocking. The
// entry is looked at first, so that a FIFO, socket or device is never opened (isRegular false,
// nothing opened), unless seenRegular says that the caller's own lookup has just found a regular
// file there (resolveLinks). Nothing is asked of the open file: what it is comes from
// identifyHandle once it is locked, and a non-blocking flag is no matter for a regular file.
DosError openForReading(const FileLocation& location, Handle& handle, bool& isRegular, bool seenRegular = false);

// Whether the name at location (not following a link) still holds the file opened, as identified.
bool holdsFile(const FileLocation& location, const FileIdentity& opened);

// Replaces location by the file it names when it names a symbolic link, link after link; a
// relative target is taken from the link's own directory, whose descriptor the walk holds, so no
// path is looked up again from the start and a working directory of any depth serves. A file
// named through a link is converted as its target, and the link stays a link. 3 after more
// links in a row than the kernel follows (40); a link that dangles is left for the open to report.
DosError resolveLinks(FileLocation& location);
// The same walk, which also tells whether the entry it ends at is a regular file: the one look at
// an entry that is no link before its open (a link is also asked as the kernel follows it). An
// entry that is gone or a link that dangles gives the error of the lookup (2).
DosError resolveLinks(FileLocation& location, bool& isRegular);

}  // namespace xel
