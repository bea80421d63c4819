// The DOS file services on POSIX. Every call returns 0 on success or the DOS error code that the
// failure maps to: ENOENT 2; ENOTDIR, ENAMETOOLONG, ELOOP 3; EMFILE, ENFILE 4; EACCES, EPERM,
// EISDIR, ETXTBSY, EEXIST 5; EBADF 6; EROFS 150; ENXIO, ENODEV 152; EIO 162; anything else a
// code of the "DOS error." group (a code from 7 to 17). Reads and writes are retried on EINTR.
// Paths are host paths: never shortened, backslash separators already turned into "/".
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/error_codes.h"
#include "platform/file_location.h"
#include "platform/handles.h"

namespace xel {

DosError dosErrorFromErrno(int errorNumber);

// What a file is: which file (device and inode), its permission bits, owner and group, whether
// it is a regular file, and its size and last-written time when it was identified, which tell
// whether it changed since.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;  // permission bits
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    bool isRegular = false;
    std::int64_t size = 0;
    std::timespec modified{};
};

// The last-written time of a file, in full precision.
struct FileTimestamp {
    std::timespec modified{};
};

// Every temporary file's name begins so, followed by a suffix of its own. A name that begins so
// is never an input: it may be another run's file, still being written.
inline constexpr std::string_view temporaryNamePrefix = "XEL.$$$";
bool isTemporaryName(std::string_view name);

// Whether the entry at location is a regular file, following links, asked of the directory
// without opening anything: a FIFO, socket or device is never opened (opening a FIFO would
// release a writer blocked on it).
DosError isRegularEntry(const FileLocation& location, bool& isRegular);

// Opens the file at location for reading, without following a link (the location is one that
// resolveLinks has resolved, so a link at it now is refused with 5) and without blocking.
// isRegular is false, and nothing stays open, when what was opened is not a regular file.
DosError openForReading(const FileLocation& location, Handle& handle, bool& isRegular);
DosError identifyHandle(Handle handle, FileIdentity& identity);

// An exclusive flock on the input, held until the handle is closed, taken without waiting:
// inUse when another process holds a lock on the file. A file system without locks takes none.
DosError lockForConversion(Handle handle, bool& inUse);

// Whether the name at location (not following a link) still holds the file open on handle.
DosError holdsFile(const FileLocation& location, Handle handle, bool& holds);

// Creates the temporary file beside the input: a new file named temporaryNamePrefix and a suffix
// of its own, created exclusively, never through a link, with mode 0600. Nothing that stands at
// a name already is waited for, opened, reused or removed; another suffix is tried instead.
DosError createTemporaryFile(const DirectoryRef& directory, std::string& name, Handle& handle);

// Readies a written temporary file to take the place of the input, open on input and identified
// as read when it was opened, whose name at location must still hold it (otherwise 5). changed
// when its size or last-written time is no longer what was read: nothing is done then. Else gives
// the temporary file the input's owner (when running as root), group, extended attributes (POSIX
// ACLs among them) and permission bits, then flushes its data to the disk; 5 when any of these
// cannot be reproduced.
DosError prepareReplacement(Handle temporary, Handle input, const FileLocation& location,
                            const FileIdentity& read, bool& changed);

// Removes the temporary file name in directory when it is still the file open on handle, and
// closes it.
void removeTemporaryFile(Handle handle, const DirectoryRef& directory, const std::string& name);

enum class Rewrite : std::uint8_t {
    ready,          // open, room reserved: write from the start, then cut
    cannotPromise,  // no room can be promised for an overwrite: go through the temporary file
    changed,        // the file is no longer what was read: leave it as it is now
};

// Rewriting a file in place: opens the file at location for reading and writing without
// truncating it or following a link, checks that it is still the file that was read (input, still
// open, so that its inode cannot have passed to another file; otherwise 5) with the size and
// last-written time that were read (otherwise changed), and reserves length bytes over its range
// (fallocate, FALLOC_FL_KEEP_SIZE), before anything is cut. A length beyond the file-size limit
// (RLIMIT_FSIZE) or a refused reservation gives errorDiskFull with the file untouched. Where the
// file system cannot promise the space for an overwrite (no fallocate, or copy on write), the file
// is closed again untouched. Only when ready is handle open; the caller then writes from the
// start and cuts the file with truncateAtPosition.
DosError openForRewrite(const FileLocation& location, const FileIdentity& input,
                        std::int64_t length, Handle& handle, Rewrite& outcome);

// read and write of up to count bytes; transferred is what really moved. ENOSPC, EDQUOT and
// EFBIG on a write are a short write, not an error. EPIPE is a short write too, and sets
// readerGone: the reader of a pipe has gone.
DosError readHandle(Handle handle, void* buffer, std::uint32_t count, std::uint32_t& transferred);
DosError writeHandle(Handle handle, const void* buffer, std::uint32_t count,
                     std::uint32_t& transferred, bool& readerGone);

// Moves the file position: method 0 from the start, 1 from the current position, 2 from the end.
// The first time this is asked of handle 0 while it is a pipe or socket, the rest of standard
// input is copied into an unnamed temporary file that serves handle 0 from then on; an interrupt
// while it is read ends the copy with errorInterrupted.
DosError seekHandle(Handle handle, std::int64_t distance, int method, std::int64_t& position);
// Cuts the file at its current position (DOS: a write of 0 bytes).
DosError truncateAtPosition(Handle handle);
// Closes a handle that XEL opened; the standard handles are never closed.
DosError closeHandle(Handle handle);

DosError readTimestamp(Handle handle, FileTimestamp& timestamp);
// Sets the last-written time; the access time is left alone.
DosError writeTimestamp(Handle handle, const FileTimestamp& timestamp);

// One atomic rename of from over to, both names in directory, then a flush of the directory, so
// that the rename has reached the disk when this returns.
DosError replaceFile(const DirectoryRef& directory, const std::string& from, const std::string& to);
// Erases a file (used for nothing in a normal run; kept for the DOS erase service).
DosError eraseFile(const FileLocation& location);

// Replaces location by the file it names when it names a symbolic link, link after link; a
// relative target is taken from the link's own directory, whose descriptor the walk holds, so no
// path is looked up again from the start and a working directory of any depth serves. A file
// named through a link is converted as its target, and the link stays a link. 3 after too many
// links in a row; a link that dangles is left for the open to report.
DosError resolveLinks(FileLocation& location);

}  // namespace xel
