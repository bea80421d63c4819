// Reads, writes, moves and cuts on an open handle, as the DOS services do: every call returns 0
// or the DOS error code; reads and writes are retried on EINTR.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/error_codes.h"
#include "platform/handles.h"

namespace xel {

// read and write of up to count bytes; transferred is what really moved. ENOSPC, EDQUOT and
// EFBIG on a write are a short write, not an error. EPIPE is a short write too, and sets
// readerGone: the reader of a pipe has gone.
DosError readHandle(Handle handle, void* buffer, std::uint32_t count, std::uint32_t& transferred);
DosError writeHandle(Handle handle, const void* buffer, std::uint32_t count, std::uint32_t& transferred,
                     bool& readerGone);

// A stretch of bytes of a gathered write.
struct ByteRun {
    const void* bytes;
    std::size_t count;
};
// Writes the runs in order with as few calls as the system takes, until all of them are out or a
// write moves nothing; transferred is the total that moved. Short writes as writeHandle has them.
DosError writeHandleGathered(Handle handle, const ByteRun* runs, std::size_t count, std::uint64_t& transferred,
                             bool& readerGone);

// Moves the file position: method 0 from the start, 1 from the current position, 2 from the end.
// A pipe or socket has no position: the move fails.
DosError seekHandle(Handle handle, std::int64_t distance, int method, std::int64_t& position);
// Cuts the file at its current position (DOS: a write of 0 bytes). Given the size the file had
// before it was written from its start, nothing is cut where the writes reached that size: the
// file ends at the position already.
DosError truncateAtPosition(Handle handle, std::int64_t sizeBefore = -1);
// Closes a handle that XEL opened; the standard handles are never closed.
DosError closeHandle(Handle handle);

}  // namespace xel
