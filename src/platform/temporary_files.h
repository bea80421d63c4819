// The temporary file that a conversion writes beside its input: a new file of a name of its own,
// readied to take the input's place, renamed over it, or removed.
#pragma once
#include <string>
#include <string_view>

#include "platform/error_codes.h"
#include "platform/file_identity.h"
#include "platform/file_location.h"
#include "platform/handles.h"

namespace xel {

// Every temporary file's name begins so, followed by a suffix of its own. A name that begins so
// is never an input: it may be another run's file, still being written.
inline constexpr std::string_view temporaryNamePrefix = "XEL.$$$";
bool isTemporaryName(std::string_view name);

// Creates the temporary file beside the input: a new file named temporaryNamePrefix and a suffix
// of its own, created exclusively, never through a link, with mode 0600. The suffixes a test set
// (overrideTemporarySuffixesForTests, platform/test_seams.h) are tried first. Nothing that stands at
// a name already is waited for, opened, reused or removed; another suffix is tried instead.
DosError createTemporaryFile(const DirectoryRef& directory, std::string& name, Handle& handle);

// Whether a temporary file could be created in directory now, asked without creating one (for a
// dry run): 0, or the code the creation would meet (5 where it may not be written, 150 on a file
// system mounted read-only).
DosError mayCreateIn(const DirectoryRef& directory);

// Whether a temporary file in directory could be given the group of the file open on input, asked
// without creating one (for a dry run): 5 where a user other than root is not in that group.
DosError mayTakeGroupOf(Handle input, const DirectoryRef& directory);

// Readies a written temporary file to take the place of the input, open on input and identified
// as read when it was opened, whose name at location must still hold it (otherwise 5). changed
// when its size, last-written time or change time is no longer what was read: nothing is done then. Else gives
// the temporary file the input's owner (when running as root), group, extended attributes (POSIX
// ACLs among them; a file capability is not carried, as any write drops it) and permission bits,
// then flushes its data to the disk; 5 when any of these cannot be reproduced.
DosError prepareReplacement(Handle temporary, Handle input, const FileLocation& location, const FileIdentity& read,
                            bool& changed);

// Removes the temporary file name in directory when it is still the file open on handle, and
// closes it.
void removeTemporaryFile(Handle handle, const DirectoryRef& directory, const std::string& name);

// One atomic rename of from over to, both names in directory, then a flush of the directory, so
// that the rename has reached the disk when this returns. The file renamed must be the one open
// on file: in a directory that others may write, another user can put a file of theirs at the
// temporary name. Checked before the rename (then nothing is renamed) and after it (then the
// input's name no longer holds the conversion): 5 either way, never a success. errorNotReplaceable
// when a mount on the name refuses the rename (nothing is renamed then).
DosError replaceFile(const DirectoryRef& directory, const std::string& from, const std::string& to, Handle file);

}  // namespace xel
