// Rewriting the input in place: only the file that was read, unchanged since, with room for the
// whole converted text reserved before its first byte is overwritten.
#pragma once
#include <cstdint>

#include "platform/error_codes.h"
#include "platform/file_identity.h"
#include "platform/file_location.h"
#include "platform/handles.h"

namespace xel {

enum class Rewrite : std::uint8_t {
    ready,          // open, room reserved: write from the start, then cut
    cannotPromise,  // no room can be promised for an overwrite: go through the temporary file
    changed,        // the file is no longer what was read: leave it as it is now
};

// Rewriting a file in place: opens the file at location for reading and writing without
// truncating it or following a link, checks that it is still the file that was read (input, still
// open, so that its inode cannot have passed to another file; otherwise 5) with the size,
// last-written time and change time that were read (otherwise changed), and reserves length bytes over its range
// (fallocate, FALLOC_FL_KEEP_SIZE), before anything is cut. A length beyond the file-size limit
// (RLIMIT_FSIZE) or a refused reservation gives errorDiskFull with the file untouched. Where the
// file system cannot promise the space for an overwrite (no fallocate, or copy on write), the file
// is closed again untouched (the time of input is then taken again: a refused reservation may
// have set it). Only when ready is handle open; the caller then writes from the
// start and cuts the file with truncateAtPosition.
DosError openForRewrite(const FileLocation& location, FileIdentity& input, std::int64_t length, Handle& handle,
                        Rewrite& outcome);

// Whether a file of length bytes would pass the file-size limit (RLIMIT_FSIZE).
bool isBeyondFileSizeLimit(std::int64_t length);

// What openForRewrite would meet for a text of length bytes over the file open on input, asked
// without opening it for writing (for a dry run): errorDiskFull beyond the file-size limit, and
// throughTemporaryFile on a file system that writes every overwritten block anew, and for a file
// of ext2 or ext3, which has no fallocate. (Another file system that lacks it tells so only when
// asked to reserve.)
DosError predictRewrite(Handle input, std::int64_t length, bool& throughTemporaryFile);

}  // namespace xel
