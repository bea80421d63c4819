// A file converts to the same bytes whichever way the pool lays it out: read whole into memory,
// streamed chunk by chunk through pools of three, four and five blocks, through two-block mode,
// or switched to streaming when its output catches up with its input.
#include <gtest/gtest.h>

#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/dispatch.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "properties/generated_text.h"

namespace xel::testing {
namespace {

struct NamedConverter {
    const char* name;
    Converter converter;
};

constexpr NamedConverter allConverters[] = {
    {"sjisToEuc", sjisToEuc}, {"eucToSjis", eucToSjis}, {"sjisToJis", sjisToJis},
    {"eucToJis", eucToJis},   {"jisToSjis", jisToSjis}, {"jisToEuc", jisToEuc},
    {"jisToJis", jisToJis},   {"copyThrough", copyThrough},
};

// Twenty blocks hold the file in memory; the others are smaller than the file.
FileRun convertWithPool(int blocks, const Bytes& input, Converter converter) {
    usePool(blocks);
    return runFile(input, converter);
}

using PoolLayoutTest = ConverterTest;

TEST_F(PoolLayoutTest, EveryConverterGivesTheSameBytesInEveryLayout) {
    TextGenerator generator(2024);
    const Bytes anyBytes = generator.anyBytes(3 * blockSize + 9000);
    const Bytes sjis = generator.validSjis(3 * blockSize + 9000);
    const Bytes euc = generator.validEuc(3 * blockSize + 9000);
    for (const bool sevenBit : {false, true}) {
        runSettings.sevenBit = sevenBit ? 1 : 0;
        for (const NamedConverter& named : allConverters) {
            for (const Bytes* input : {&anyBytes, &sjis, &euc}) {
                SCOPED_TRACE(::testing::Message() << named.name << (sevenBit ? " /7 " : " /8 ")
                                                  << (input == &anyBytes ? "any bytes" : input == &sjis ? "Shift-JIS" : "EUC"));
                const FileRun inMemory = convertWithPool(20, *input, named.converter);
                for (const int blocks : {2, 3, 4, 5}) {
                    SCOPED_TRACE(::testing::Message() << blocks << " blocks");
                    const FileRun run = convertWithPool(blocks, *input, named.converter);
                    EXPECT_TRUE(run.streamed);
                    EXPECT_FALSE(run.stopped);
                    EXPECT_TRUE(sameBytes(run.output, inMemory.output));
                }
            }
        }
    }
}

// Half-width katakana double in EUC. After `ascii` blocks of ASCII come `kana` bytes of
// katakana: with one block of ASCII the output catches up with the block being read and the file
// switches to streaming halfway, even with twenty blocks; with two it stays in memory.
TEST_F(PoolLayoutTest, OutputThatOutgrowsItsInputSwitchesToStreamingAndKeepsItsBytes) {
    struct Case {
        std::size_t asciiBlocks;
        std::size_t kana;
        bool switchesWithTwentyBlocks;
    };
    for (const Case& c : {Case{1, blockSize + blockSize / 2, true}, Case{2, blockSize - 3000, false}}) {
        SCOPED_TRACE(::testing::Message() << c.asciiBlocks << " blocks of ASCII");
        TextGenerator generator(5);
        Bytes input;
        Bytes expected;
        for (std::size_t i = 0; i < c.asciiBlocks * blockSize; ++i) {
            input.push_back(static_cast<std::uint8_t>(0x20 + generator.below(0x5F)));
            expected.push_back(input.back());
        }
        for (std::size_t i = 0; i < c.kana; ++i) {
            input.push_back(generator.inRange(0xA1, 0xDF));
            expected.push_back(0x8E);
            expected.push_back(input.back());
        }
        const FileRun inMemory = convertWithPool(20, input, sjisToEuc);
        EXPECT_EQ(inMemory.streamed, c.switchesWithTwentyBlocks);
        EXPECT_TRUE(sameBytes(inMemory.output, expected));
        for (const int blocks : {2, 3, 5}) {
            SCOPED_TRACE(::testing::Message() << blocks << " blocks");
            EXPECT_TRUE(sameBytes(convertWithPool(blocks, input, sjisToEuc).output, expected));
        }
    }
}

}  // namespace
}  // namespace xel::testing
