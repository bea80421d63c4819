// The pool of 32768-byte blocks that every converted byte passes through, allocated once per
// run, and the per-file plan that says which blocks hold input and which hold output.
#pragma once
#include <cstdint>

namespace xel {

inline constexpr std::uint32_t blockSize = 32768;
inline constexpr std::uint16_t maximumBlocks = 20;
inline constexpr std::uint32_t newlineBufferSize = 32770;

struct BlockPool {
    std::uint16_t blockCount = 0;
    std::uint8_t* blocks[maximumBlocks] = {};
    std::int64_t capacity = 0;  // largest file read whole into memory
    std::uint8_t* newlineBuffer = nullptr;
    bool twoBlockMode = false;
};

struct FilePlan {
    std::int64_t sizeLeft = 0;
    std::uint16_t lastBlockSize = 0;
    bool streaming = false;
    bool fitsInMemory = false;
    std::uint16_t inputIndex = 0;
    std::uint16_t lastIndex = 0;
    std::uint16_t firstBlockSize = 0;
    std::uint16_t outputIndex = 0;
    std::uint16_t outputRoomLeft = 0;
    bool outputStopped = false;
};

extern BlockPool blockPool;
extern FilePlan filePlan;

// Sizes the pool from the platform's free-memory figure; error 203 below two blocks.
void allocateBlockPool();
// Test seam: sizes the pool from the given free-memory figure, as allocateBlockPool does from the
// platform's; a test sizes it again for each pool it needs.
void sizeBlockPoolForTests(std::int64_t freeMemory);
// Plans the file whose size is in filePlan.sizeLeft (at least 1).
void planFile();

// The first chunk of a planned file, blocks inputIndex to lastIndex, is read one block at a time,
// each looked at before the next is read. Reads block index of it (readBlock) and returns its
// size: a full block, or lastBlockSize for the last block of a file held in memory. The size of
// the first is kept in firstBlockSize.
std::uint32_t readFirstChunkBlock(std::uint16_t index);
// Once the first chunk is read: a file larger than memory keeps its input open for the chunks
// that follow; the input of a file held in memory is closed.
void endFirstChunk();

// The output a conversion has left in the pool: blocks 0 to lastIndex, full up to the last,
// which holds lastCount bytes. Output of a file converted in memory that ended exactly on a block
// boundary has left the cursor on an empty block: the block before it is then the last. The
// output of a file that streams is block 0 alone.
struct OutputBlocks {
    std::uint16_t lastIndex = 0;
    std::uint32_t lastCount = 0;
};
OutputBlocks outputBlocksLeft();
// Writes blocks 0 to output.lastIndex through writeBlock, the last with lastCount bytes, as the
// final writes of the file; stops early when a write comes back short.
void writeOutputBlocks(const OutputBlocks& output);

}  // namespace xel
