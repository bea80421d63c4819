// The pool of 32768-byte blocks that every converted byte passes through, allocated once per
// run, and the per-file plan that lays each file over it.
#pragma once
#include <cstdint>

#include "convert/block_layout.h"  // the pool and the plan of a file, as the kernel walks them

namespace xel {

struct FileConversion;  // convert/file_conversion.h: the file, its plan among the rest

// Sizes the pool (the run's, runState.pool) from the platform's free-memory figure; error 203
// below two blocks.
void allocateBlockPool(BlockPool& pool);
// Test seam: sizes a pool from the given free-memory figure, as allocateBlockPool does from the
// platform's; a test sizes it again for each pool it needs.
void sizeBlockPoolForTests(BlockPool& pool, std::int64_t freeMemory);
// Plans the file whose size is in its plan.sizeLeft (at least 1), over its pool.
void planFile(FileConversion& file);

// The first chunk of a planned file, blocks inputIndex to lastIndex, is read one block at a time,
// each looked at before the next is read. Reads block index of it (readBlock) and returns its
// size: a full block, or lastBlockSize for the last block of a file held in memory. The size of
// the first is kept in firstBlockSize.
std::uint32_t readFirstChunkBlock(FileConversion& file, std::uint16_t index);
// Once the first chunk is read: a file larger than memory keeps its input open for the chunks
// that follow; the input of a file held in memory is closed.
void endFirstChunk(FileConversion& file);

// The output a conversion has left in the pool: blocks 0 to lastIndex, full up to the last,
// which holds lastCount bytes. Output of a file converted in memory that ended exactly on a block
// boundary has left the cursor on an empty block: the block before it is then the last. The
// output of a file that streams is block 0 alone.
struct OutputBlocks {
    std::uint16_t lastIndex = 0;
    std::uint32_t lastCount = 0;
};
OutputBlocks outputBlocksLeft(const FileConversion& file);
// Writes blocks 0 to output.lastIndex through writeBlock, the last with lastCount bytes, as the
// final writes of the file; stops early when a write comes back short.
void writeOutputBlocks(FileConversion& file, const OutputBlocks& output);

}  // namespace xel
