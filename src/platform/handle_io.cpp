#include "platform/handle_io.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/host_calls.h"
#include "platform/host_errors.h"
#include "platform/interrupts.h"

namespace xel {

DosError readHandle(Handle handle, void* buffer, std::uint32_t count, std::uint32_t& transferred) {
    transferred = 0;
    auto* next = static_cast<char*>(buffer);
    while (transferred < count) {
        const ssize_t got = read(handle, next + transferred, count - transferred);
        if (got < 0) {
            if (errno == EINTR) {
                if (isInterruptPending()) return noError;  // the run acts on it
                continue;
            }
            if (isWouldBlock(errno)) {
                waitUntilReady(handle, POLLIN);
                continue;
            }
            return dosErrorFromErrno(errno);
        }
        if (got == 0) break;
        transferred += static_cast<std::uint32_t>(got);
        // A terminal or a pipe hands over what it has; only a regular file is read on to the
        // full count, so that a short count means its end.
        if (transferred < count) {
            struct stat status {};
            if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) break;
        }
    }
    return noError;
}

namespace {

// What a write or writev that failed with errno means: try again (after an interrupted call,
// or once a handle that would block is ready), or the end of the write: a short one (noError:
// a full disk, or the reader gone, which readerGone tells) or the error's code.
bool writeFailed(Handle handle, bool& readerGone, DosError& error) {
    error = noError;
    if (errno == EINTR) return false;
    if (isWouldBlock(errno)) {
        waitUntilReady(handle, POLLOUT);
        return false;
    }
    if (errno == EPIPE) {
        readerGone = true;
    } else if (!isDiskFullErrno(errno)) {
        error = dosErrorFromErrno(errno);
    }
    return true;
}

}  // namespace

DosError writeHandle(Handle handle, const void* buffer, std::uint32_t count, std::uint32_t& transferred,
                     bool& readerGone) {
    transferred = 0;
    readerGone = false;
    for (;;) {
        const ssize_t written = write(handle, buffer, count);
        if (written >= 0) {
            transferred = static_cast<std::uint32_t>(written);
            return noError;
        }
        DosError error = noError;
        if (writeFailed(handle, readerGone, error)) return error;
    }
}

DosError writeHandleGathered(Handle handle, const ByteRun* runs, std::size_t count, std::uint64_t& transferred,
                             bool& readerGone) {
    constexpr std::size_t vectorsPerCall = 64;
    transferred = 0;
    readerGone = false;
    std::size_t index = 0;
    std::size_t offset = 0;  // into runs[index], of what went out already
    while (index < count) {
        if (runs[index].count == offset) {
            ++index;
            offset = 0;
            continue;
        }
        iovec vectors[vectorsPerCall];
        int filled = 0;
        for (std::size_t i = index; i < count && filled < static_cast<int>(vectorsPerCall); ++i) {
            const std::size_t skip = i == index ? offset : 0;
            if (runs[i].count == skip) continue;
            vectors[filled].iov_base =
                const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(runs[i].bytes) + skip);
            vectors[filled].iov_len = runs[i].count - skip;
            ++filled;
        }
        const ssize_t written = writev(handle, vectors, filled);
        if (written < 0) {
            DosError error = noError;
            if (writeFailed(handle, readerGone, error)) return error;
            continue;
        }
        if (written == 0) return noError;
        transferred += static_cast<std::uint64_t>(written);
        auto moved = static_cast<std::size_t>(written);
        while (moved > 0) {
            const std::size_t left = runs[index].count - offset;
            if (moved < left) {
                offset += moved;
                break;
            }
            moved -= left;
            ++index;
            offset = 0;
        }
    }
    return noError;
}

DosError seekHandle(Handle handle, std::int64_t distance, int method, std::int64_t& position) {
    const int whence = method == 0 ? SEEK_SET : method == 1 ? SEEK_CUR : SEEK_END;
    const off_t reached = lseek(handle, static_cast<off_t>(distance), whence);
    if (reached < 0) return dosErrorFromErrno(errno);
    position = reached;
    return noError;
}

DosError truncateAtPosition(Handle handle, std::int64_t sizeBefore) {
    const off_t here = lseek(handle, 0, SEEK_CUR);
    if (here < 0) return dosErrorFromErrno(errno);
    if (sizeBefore >= 0 && here >= sizeBefore) return noError;  // the writes made the file end here
    int result;
    do {
        result = ftruncate(handle, here);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? noError : dosErrorFromErrno(errno);
}

DosError closeHandle(Handle handle) {
    if (handle >= standardInput && handle <= standardError) return noError;
    // After EINTR the descriptor is gone all the same (Linux, macOS): never close it twice.
    if (close(handle) != 0 && errno != EINTR) return dosErrorFromErrno(errno);
    return noError;
}

}  // namespace xel
