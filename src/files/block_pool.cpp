// The block pool, sized once from the free memory, and the per-file plan that lays a file out
// over it: read whole into memory when it fits, streamed chunk by chunk when it does not. The
// first chunk goes in and the output left at the end goes out through the kernel's file port.
#include "files/block_pool.h"

#include <algorithm>
#include <new>

#include "convert/file_port.h"
#include "driver/run_settings.h"
#include "platform/error_codes.h"
#include "platform/free_memory.h"
#include "report/run_end.h"

namespace xel {

BlockPool blockPool;
FilePlan filePlan;

namespace {

constexpr std::int64_t largestFigure = 0x7FFFFFFF;  // the figure is a signed 32-bit count
constexpr std::int64_t reservedBytes = 1024;

// Blocks are never freed. A pool sized again (sizeBlockPoolForTests) keeps the buffers it
// already has and allocates the missing ones.
std::uint8_t* ensureBuffer(std::uint8_t* buffer, std::uint32_t size) {
    if (buffer != nullptr) return buffer;
    buffer = new (std::nothrow) std::uint8_t[size];
    if (buffer == nullptr) failWith(errorOutOfMemory);
    return buffer;
}

void sizeBlockPool(std::int64_t freeMemory) {
    // Truncating division: less than 1024 free bytes gives no block at all.
    std::int64_t count = (freeMemory - reservedBytes) / blockSize;
    if (runSettings.newlineMode != newlineNone) --count;  // room for the newline buffer
    if (count < 2) failWith(errorOutOfMemory);
    count = std::min<std::int64_t>(count, maximumBlocks);

    for (std::int64_t index = 0; index < count; ++index) {
        blockPool.blocks[index] = ensureBuffer(blockPool.blocks[index], blockSize);
    }
    blockPool.blockCount = static_cast<std::uint16_t>(count);
    if (runSettings.newlineMode != newlineNone) {
        blockPool.newlineBuffer = ensureBuffer(blockPool.newlineBuffer, newlineBufferSize);
    }
    blockPool.twoBlockMode = count == 2;
    blockPool.capacity = blockPool.twoBlockMode ? blockSize : (count - 2) * blockSize;
}

}  // namespace

void allocateBlockPool() { sizeBlockPool(std::min(freeMemory(), largestFigure)); }

void sizeBlockPoolForTests(std::int64_t freeMemory) { sizeBlockPool(freeMemory); }

void planFile() {
    const std::int64_t size = filePlan.sizeLeft;
    filePlan.outputStopped = false;
    filePlan.outputIndex = 0;
    filePlan.lastBlockSize = static_cast<std::uint16_t>((size - 1) % blockSize + 1);
    filePlan.streaming = size > blockPool.capacity;
    filePlan.fitsInMemory = !filePlan.streaming;
    if (blockPool.twoBlockMode) {
        filePlan.inputIndex = 1;
        filePlan.lastIndex = 1;
    } else if (filePlan.streaming) {
        filePlan.inputIndex = 1;
        filePlan.lastIndex = static_cast<std::uint16_t>(blockPool.blockCount - 2);
    } else {
        filePlan.inputIndex = 2;
        filePlan.lastIndex = static_cast<std::uint16_t>((size - 1) / blockSize + 2);
    }
}

std::uint32_t readFirstChunkBlock(std::uint16_t index) {
    const bool lastOfFile = index == filePlan.lastIndex && !filePlan.streaming;
    const std::uint32_t count = lastOfFile ? filePlan.lastBlockSize : blockSize;
    if (index == filePlan.inputIndex) filePlan.firstBlockSize = static_cast<std::uint16_t>(count);
    readBlock(index, count);
    return count;
}

void endFirstChunk() {
    if (filePlan.streaming) {
        filePlan.sizeLeft -= blockPool.capacity;
    } else {
        closeInput();
    }
}

OutputBlocks outputBlocksLeft() {
    OutputBlocks output{filePlan.outputIndex, blockSize - filePlan.outputRoomLeft};
    if (!filePlan.streaming && output.lastCount == 0 && output.lastIndex > 0) {
        --output.lastIndex;
        output.lastCount = blockSize;
    }
    return output;
}

void writeOutputBlocks(const OutputBlocks& output) {
    for (std::uint16_t index = 0; index <= output.lastIndex; ++index) {
        const std::uint32_t count = index == output.lastIndex ? output.lastCount : blockSize;
        const std::uint16_t handed = writeBlock(blockPool.blocks[index], count, true);
        if (bytesWritten != handed) break;
    }
}

}  // namespace xel
