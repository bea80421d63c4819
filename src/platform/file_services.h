// The DOS file services on POSIX. Every call returns 0 on success or the DOS error code that the
// failure maps to: ENOENT 2; ENOTDIR, ENAMETOOLONG, ELOOP 3; EMFILE, ENFILE 4; EACCES, EPERM,
// EISDIR, ETXTBSY, EEXIST 5; EBADF 6; EROFS 150; ENXIO, ENODEV 152; EIO 162; anything else a
// code of the "DOS error." group (a code from 7 to 17). Reads and writes are retried on EINTR.
// Paths are host paths: never shortened, backslash separators already turned into "/".
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/error_codes.h"
#include "platform/handles.h"

namespace xel {

DosError dosErrorFromErrno(int errorNumber);

// What a file is: which file (device and inode), its permission bits, owner and group, and
// whether it is a regular file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;  // permission bits
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    bool isRegular = false;
    std::int64_t size = 0;
};

// The last-written time of a file, in full precision.
struct FileTimestamp {
    std::timespec modified{};
};

// open(O_RDONLY | O_NONBLOCK | O_NOFOLLOW): a FIFO, socket or device opens without blocking; the
// caller asks deviceInformation and closes it again when it is not a regular file. The path is
// one that resolveLinks has resolved, so a symbolic link at it now is refused with 5.
DosError openForReading(const std::string& path, Handle& handle);
DosError identifyHandle(Handle handle, FileIdentity& identity);

// The temporary file at path, always a new file: created exclusively, never through a link, with
// mode 0600 and under an exclusive flock, which is held until the handle is closed. Another
// process's file at the name is waited for; an interrupt ends the wait with errorInterrupted. A
// leftover that nobody holds is removed under the lock. What is not a regular file of one name
// (a symbolic link, a device, another file's second name) is refused with 5.
DosError createTemporaryFile(const std::string& path, Handle& handle);

// Readies a written temporary file to take the place of the input, open on input, whose name
// inputPath must still hold it: gives the temporary file the input's owner (when running as
// root), group, extended attributes (POSIX ACLs among them) and permission bits, then flushes
// its data to the disk. 5 when the name now holds another file or any of these cannot be
// reproduced.
DosError prepareReplacement(Handle temporary, Handle input, const std::string& inputPath);

// Removes the temporary file at path when it is still the file open on handle, and closes it.
void removeTemporaryFile(Handle handle, const std::string& path);

// Rewriting a file in place: opens path for reading and writing without truncating it or
// following a link, checks that it is still the file that was read (input, still open, so that
// its inode cannot have passed to another file; otherwise 5), and reserves length bytes over its
// range (fallocate, FALLOC_FL_KEEP_SIZE), before anything is cut. A length beyond the file-size
// limit (RLIMIT_FSIZE) or a refused reservation gives errorDiskFull with the file untouched.
// Where the file system cannot promise the space for an overwrite (no fallocate, or copy on
// write), the file is closed again untouched and spacePromised is false: it must go through the
// temporary file. Otherwise the caller writes from the start and then cuts the file with
// truncateAtPosition.
DosError openForRewrite(const std::string& path, const FileIdentity& input, std::int64_t length,
                        Handle& handle, bool& spacePromised);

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

// One atomic rename of from over to, then a flush of the directory, so that the rename has
// reached the disk when this returns.
DosError replaceFile(const std::string& from, const std::string& to);
// Erases a file (used for nothing in a normal run; kept for the DOS erase service).
DosError eraseFile(const std::string& path);

// Replaces path by the file it names when it names a symbolic link, link after link; a relative
// target is taken from the link's own directory, so no absolute path is ever built and a working
// directory of any depth serves. A file named through a link is converted as its target, and the
// link stays a link. 3 after too many links in a row; a link that dangles is left for the open
// to report.
DosError resolveLinks(std::string& path);

}  // namespace xel
