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
// Sizes the pool from the given free-memory figure (what allocateBlockPool passes on).
void allocateBlockPoolFrom(std::int64_t freeMemory);
// Plans the file whose size is in filePlan.sizeLeft (at least 1).
void planFile();

}  // namespace xel
