// The pool of 32768-byte blocks that every converted byte passes through, and the plan of a file
// over it: which blocks hold its input and which its output. The file layer sizes the pool once
// for the run and lays each file out (files/block_pool.h); the kernel walks them.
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

}  // namespace xel
