// The input of a conversion: found once, opened only when it is a regular file, never through a
// link at its name (its lock is in input_locks.h).
#pragma once
#include "platform/error_codes.h"
#include "platform/file_location.h"
#include "platform/handles.h"

namespace xel {

// Whether the entry at location is a regular file, following links, asked of the directory
// without opening anything: a FIFO, socket or device is never opened (opening a FIFO would
// release a writer blocked on it).
DosError isRegularEntry(const FileLocation& location, bool& isRegular);

// Opens the file at location for reading, without following a link (the location is one that
// resolveLinks has resolved, so a link at it now is refused with 5) and without blocking.
// isRegular is false, and nothing stays open, when what was opened is not a regular file.
DosError openForReading(const FileLocation& location, Handle& handle, bool& isRegular);

// Whether the name at location (not following a link) still holds the file open on handle.
DosError holdsFile(const FileLocation& location, Handle handle, bool& holds);

// Replaces location by the file it names when it names a symbolic link, link after link; a
// relative target is taken from the link's own directory, whose descriptor the walk holds, so no
// path is looked up again from the start and a working directory of any depth serves. A file
// named through a link is converted as its target, and the link stays a link. 3 after more
// links in a row than the kernel follows (40); a link that dangles is left for the open to report.
DosError resolveLinks(FileLocation& location);

}  // namespace xel
