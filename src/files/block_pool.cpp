// The block pool, sized once from the free memory, and the per-file plan that lays a file out
// over it: read whole into memory when it fits, streamed chunk by chunk when it does not. The
// first chunk goes in and the output left at the end goes out through the kernel's file port.
#include "files/block_pool.h"

#include <algorithm>
#include <new>

#include "convert/file_conversion.h"
#include "driver/run_settings.h"
#include "platform/error_codes.h"
#include "platform/free_memory.h"
#include "report/run_end.h"

namespace xel {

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

void sizeBlockPool(BlockPool& pool, std::int64_t freeMemory) {
    // Truncating division: less than 1024 free bytes gives no block at all.
    std::int64_t count = (freeMemory - reservedBytes) / blockSize;
    if (runSettings.newlineMode != newlineNone) --count;  // room for the newline buffer
    if (count < 2) failWith(errorOutOfMemory);
    count = std::min<std::int64_t>(count, maximumBlocks);

    for (std::int64_t index = 0; index < count; ++index) {
        pool.blocks[index] = ensureBuffer(pool.blocks[index], blockSize);
    }
    pool.blockCount = static_cast<std::uint16_t>(count);
    if (runSettings.newlineMode != newlineNone) {
        pool.newlineBuffer = ensureBuffer(pool.newlineBuffer, newlineBufferSize);
    }
    pool.twoBlockMode = count == 2;
    pool.capacity = pool.twoBlockMode ? blockSize : (count - 2) * blockSize;
}

}  // namespace

void allocateBlockPool(BlockPool& pool) { sizeBlockPool(pool, std::min(freeMemory(), largestFigure)); }

void sizeBlockPoolForTests(BlockPool& pool, std::int64_t freeMemory) { sizeBlockPool(pool, freeMemory); }

void planFile(FileConversion& file) {
    FilePlan& plan = file.plan;
    const BlockPool& pool = file.pool;
    const std::int64_t size = plan.sizeLeft;
    plan.outputStopped = false;
    plan.outputIndex = 0;
    plan.lastBlockSize = static_cast<std::uint16_t>((size - 1) % blockSize + 1);
    plan.streaming = size > pool.capacity;
    plan.fitsInMemory = !plan.streaming;
    if (pool.twoBlockMode) {
        plan.inputIndex = 1;
        plan.lastIndex = 1;
    } else if (plan.streaming) {
        plan.inputIndex = 1;
        plan.lastIndex = static_cast<std::uint16_t>(pool.blockCount - 2);
    } else {
        plan.inputIndex = 2;
        plan.lastIndex = static_cast<std::uint16_t>((size - 1) / blockSize + 2);
    }
}

std::uint32_t readFirstChunkBlock(FileConversion& file, std::uint16_t index) {
    FilePlan& plan = file.plan;
    const bool lastOfFile = index == plan.lastIndex && !plan.streaming;
    const std::uint32_t count = lastOfFile ? plan.lastBlockSize : blockSize;
    if (index == plan.inputIndex) plan.firstBlockSize = static_cast<std::uint16_t>(count);
    file.port.readBlock(file, index, count);
    return count;
}

void endFirstChunk(FileConversion& file) {
    if (file.plan.streaming) {
        file.plan.sizeLeft -= file.pool.capacity;
    } else {
        file.port.closeInput();
    }
}

OutputBlocks outputBlocksLeft(const FileConversion& file) {
    OutputBlocks output{file.plan.outputIndex, blockSize - file.plan.outputRoomLeft};
    if (!file.plan.streaming && output.lastCount == 0 && output.lastIndex > 0) {
        --output.lastIndex;
        output.lastCount = blockSize;
    }
    return output;
}

void writeOutputBlocks(FileConversion& file, const OutputBlocks& output) {
    for (std::uint16_t index = 0; index <= output.lastIndex; ++index) {
        const std::uint32_t count = index == output.lastIndex ? output.lastCount : blockSize;
        const std::uint16_t handed = file.port.writeBlock(file, file.pool.blocks[index], count, true);
        if (file.bytesWritten != handed) break;
    }
}

}  // namespace xel
