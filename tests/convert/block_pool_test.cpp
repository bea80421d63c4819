/*
 * Checks how a free-memory figure becomes a pool of blocks, and how a file of a given size is then
 * laid out over that pool. The sizing tests pass a figure to sizeBlockPoolForTests, or override
 * the host's figure and call allocateBlockPool; the plan test sizes the pool and runs planFile on
 * the shared conversion. Pool, conversion and settings are global, so a change outlasts its test
 * unless TearDown or the next sizing undoes it.
 */
#include <gtest/gtest.h>

#include <optional>

#include "driver/run_settings.h"
#include "convert/file_conversion.h"
#include "convert/in_memory_files.h"
#include "files/block_pool.h"
#include "platform/free_memory.h"
#include "platform/test_seams.h"
#include "report/run_end.h"
#include "support/settings_for_tests.h"

namespace xel {
namespace {

constexpr std::int64_t block = blockSize;

class BlockPoolTest : public ::testing::Test {
protected:
    // A newline mode left non-zero would cost the next test one block, and a figure left
    // overridden would reach its allocateBlockPool.
    void TearDown() override {
        settingsForTests().newlineMode = 0;
        overrideFreeMemoryForTests(std::nullopt);
    }
};

// The error code that allocating from the figure ends the run with, or 0.
int allocationError(std::int64_t figure) {
    // Too little memory shows as a thrown RunEnd, so 0 means that the pool was built and can be
    // inspected.
    try {
        sizeBlockPoolForTests(memory_files::pool, figure);
    } catch (const RunEnd& end) {
        return end.exitCode;
    }
    return 0;
}

TEST_F(BlockPoolTest, BlocksFromTheFreeMemoryFigure) {
    struct Case {
        std::int64_t figure;
        std::uint8_t newlineMode;
        int blocks;  // 0: out of memory
        std::int64_t capacity;
    };
    // The count is (figure - 1024) / 32768 rounded down, at most 20, less one when a newline mode
    // is set; below 2 the run ends. The capacity is two blocks less than the count, but one block
    // for a pool of two. For 18 * block + 1024 in mode 1, 18 - 1 = 17 blocks remain, with a
    // capacity of 15.
    const Case cases[] = {
        {3 * block + 1023, 0, 2, block},
        {3 * block + 1024, 0, 3, block},
        {4 * block + 1024, 0, 4, 2 * block},
        {18 * block + 1024, 0, 18, 16 * block},
        {18 * block + 1024 + 32767, 0, 18, 16 * block},
        {18 * block + 1024, 1, 17, 15 * block},
        {3 * block + 1024, 2, 2, block},
        {21 * block + 1024, 0, 20, 18 * block},
        {0x7FFFFFFF, 0, 20, 18 * block},
        {2 * block + 1023, 0, 0, 0},
        {2 * block + 1024, 3, 0, 0},
        {1023, 0, 0, 0},
        {0, 0, 0, 0},
        {-5000, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "figure " << c.figure << ", newline mode " << int(c.newlineMode));
        settingsForTests().newlineMode = c.newlineMode;
        if (c.blocks == 0) {
            EXPECT_EQ(allocationError(c.figure), 203);
            continue;
        }
        ASSERT_EQ(allocationError(c.figure), 0);
        EXPECT_EQ(memory_files::pool.blockCount, c.blocks);
        EXPECT_EQ(memory_files::pool.capacity, c.capacity);
        EXPECT_EQ(memory_files::pool.twoBlockMode, c.blocks == 2);
        for (int index = 0; index < c.blocks; ++index) EXPECT_NE(memory_files::pool.blocks[index], nullptr);
        if (c.newlineMode != 0) {
            EXPECT_NE(memory_files::pool.newlineBuffer, nullptr);
        }
    }
}

TEST_F(BlockPoolTest, HostFigureIsClampedToSigned32Bits) {
    // The low 32 bits of 1 << 40 are all zero: cut to 32 bits, the figure would be 0 and end the
    // run instead of giving 20 blocks.
    overrideFreeMemoryForTests(std::int64_t{1} << 40);
    allocateBlockPool(memory_files::pool);
    EXPECT_EQ(memory_files::pool.blockCount, 20);
    EXPECT_EQ(memory_files::pool.capacity, 18 * block);

    overrideFreeMemoryForTests(3 * block + 1024);
    allocateBlockPool(memory_files::pool);
    EXPECT_EQ(memory_files::pool.blockCount, 3);

    overrideFreeMemoryForTests(100);
    try {
        allocateBlockPool(memory_files::pool);
        ADD_FAILURE() << "a pool below two blocks was allocated";
    } catch (const RunEnd& end) {
        EXPECT_EQ(end.exitCode, 203);
        EXPECT_TRUE(end.isError);
    }
}

TEST_F(BlockPoolTest, PlanOfAFileBySize) {
    struct Case {
        int blocks;
        std::int64_t size;
        bool streaming;
        std::uint16_t inputIndex;
        std::uint16_t lastIndex;
        std::uint16_t lastBlockSize;
    };
    // A file up to the capacity stays in memory from block 2 on, or in block 1 of a two-block
    // pool; a larger one streams from block 1. With 20 blocks, 65537 bytes take blocks 2 to 4, the
    // last holding 1 byte. When streaming, lastBlockSize is already that of the end of the file
    // (100000 - 3 * 32768 = 1696); an exact multiple gives 32768, not 0.
    const Case cases[] = {
        {20, 1, false, 2, 2, 1},
        {20, 32768, false, 2, 2, 32768},
        {20, 65536, false, 2, 3, 32768},
        {20, 65537, false, 2, 4, 1},
        {20, 18 * block, false, 2, 19, 32768},
        {20, 18 * block + 1, true, 1, 18, 1},
        {20, 5000000, true, 1, 18, 5000000 % 32768},
        {3, 32768, false, 2, 2, 32768},
        {3, 32769, true, 1, 1, 1},
        {2, 1, false, 1, 1, 1},
        {2, 32768, false, 1, 1, 32768},
        {2, 32769, true, 1, 1, 1},
        {2, 100000, true, 1, 1, 100000 - 3 * 32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.blocks << " blocks, size " << c.size);
        sizeBlockPoolForTests(memory_files::pool, c.blocks * block + 1024);
        FileConversion& file = memory_files::conversion();
        FilePlan& plan = file.plan;
        // Values as an earlier file could leave them; planFile has to clear both, while sizeLeft
        // must come through unchanged.
        plan.outputIndex = 7;
        plan.outputStopped = true;
        plan.sizeLeft = c.size;
        planFile(file);
        EXPECT_EQ(plan.streaming, c.streaming);
        EXPECT_EQ(plan.fitsInMemory, !c.streaming);
        EXPECT_EQ(plan.inputIndex, c.inputIndex);
        EXPECT_EQ(plan.lastIndex, c.lastIndex);
        EXPECT_EQ(plan.lastBlockSize, c.lastBlockSize);
        EXPECT_EQ(plan.outputIndex, 0);
        EXPECT_FALSE(plan.outputStopped);
        EXPECT_EQ(plan.sizeLeft, c.size);
    }
}

}  // namespace
}  // namespace xel
