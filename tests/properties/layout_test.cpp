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
    {"sjisToEuc", sjisToEuc},   {"eucToSjis", eucToSjis},   {"sjisToJis", sjisToJis},
    {"eucToJis", eucToJis},     {"jisToSjis", jisToSjis},   {"jisToEuc", jisToEuc},
    {"jisToJis", jisToJis},     {"copyThrough", copyThrough}, {"sjisToUtf8", sjisToUtf8},
    {"eucToUtf8", eucToUtf8},   {"jisToUtf8", jisToUtf8},   {"utf8ToSjis", utf8ToSjis},
    {"utf8ToEuc", utf8ToEuc},   {"utf8ToJis", utf8ToJis},
};

// Twenty blocks hold the file in memory; the others are smaller than the file.
FileRun convertWithPool(int blocks, const Bytes& input, Converter converter) {
    usePool(blocks);
    return runFile(input, converter);
}

using PoolLayoutTest = ConverterTest;

// The conversions to and from UTF-8 replace what they cannot convert (/R), so that they go
// through every input to its end.
TEST_F(PoolLayoutTest, EveryConverterGivesTheSameBytesInEveryLayout) {
    TextGenerator generator(2024);
    const Bytes anyBytes = generator.anyBytes(3 * blockSize + 9000);
    const Bytes sjis = generator.validSjis(3 * blockSize + 9000);
    const Bytes euc = generator.validEuc(3 * blockSize + 9000);
    Bytes withInvalidBytes = generator.utf8Holdable(3 * blockSize + 9000, TextGenerator::codeForEuc);
    for (std::size_t at = 100; at < withInvalidBytes.size(); at += 700) {
        withInvalidBytes[at] = static_cast<std::uint8_t>(0x80 + at % 0x80);
    }
    const Bytes utf8 = withInvalidBytes;
    runSettings.replaceUnconvertible = 1;
    for (const bool sevenBit : {false, true}) {
        runSettings.sevenBit = sevenBit ? 1 : 0;
        for (const NamedConverter& named : allConverters) {
            for (const Bytes* input : {&anyBytes, &sjis, &euc, &utf8}) {
                SCOPED_TRACE(::testing::Message() << named.name << (sevenBit ? " /7 " : " /8 ")
                                                  << (input == &anyBytes ? "any bytes"
                                                      : input == &sjis   ? "Shift-JIS"
                                                      : input == &euc    ? "EUC"
                                                                         : "UTF-8 with invalid bytes"));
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

// UTF-8 is half as long again as Shift-JIS: a file of pairs converted in memory switches to
// streaming when its output catches up with its input, and keeps every byte.
TEST_F(PoolLayoutTest, Utf8OutputThatOutgrowsItsInputSwitchesToStreaming) {
    TextGenerator generator(9);
    const Bytes sjis = generator.sjisThroughUtf8(4 * blockSize);
    usePool(20);
    const Bytes expected = runFile(sjis, sjisToUtf8).output;
    ASSERT_GT(expected.size(), sjis.size() * 5 / 4);
    Bytes kana(3 * blockSize, 0xB1);
    const FileRun kanaRun = convertWithPool(20, kana, sjisToUtf8);
    EXPECT_TRUE(kanaRun.streamed);
    EXPECT_EQ(kanaRun.output.size(), 3 * kana.size());
    for (const int blocks : {2, 3, 5, 20}) {
        SCOPED_TRACE(::testing::Message() << blocks << " blocks");
        const FileRun run = convertWithPool(blocks, sjis, sjisToUtf8);
        EXPECT_FALSE(run.unconvertible);
        EXPECT_TRUE(sameBytes(run.output, expected));
        EXPECT_TRUE(sameBytes(convertWithPool(blocks, expected, utf8ToSjis).output, sjis));
    }
}

// A sequence that cannot be converted stops the conversion at the same place in every layout and
// as a piece of standard input: the output is exactly what the text before it gives alone.
TEST_F(PoolLayoutTest, AConversionStopsAtTheSameSequenceInEveryLayout) {
    struct Case {
        const char* name;
        Converter converter;
        Bytes text;
        Bytes unconvertible;
    };
    TextGenerator generator(77);
    const Case cases[] = {
        {"sjisToUtf8", sjisToUtf8, generator.sjisThroughUtf8(3 * blockSize), {0x85, 0x40}},
        {"eucToUtf8", eucToUtf8, generator.eucThroughUtf8(3 * blockSize), {0x8F, 0xFC, 0xFC}},
        {"jisToUtf8", jisToUtf8, generator.validSjis(1), {0x1B, '(', 'I', 0x60}},
        {"utf8ToSjis", utf8ToSjis, generator.utf8Holdable(3 * blockSize, TextGenerator::codeForSjis), {0xE4, 0xB8, 0x82}},
        {"utf8ToEuc", utf8ToEuc, generator.utf8Holdable(3 * blockSize, TextGenerator::codeForEuc), {0xF0, 0x9F, 0x98, 0x80}},
        {"utf8ToJis", utf8ToJis, generator.utf8Holdable(3 * blockSize, TextGenerator::codeForJis), {0xEE, 0x80, 0x80}},
    };
    for (const Case& c : cases) {
        Bytes text = c.text;
        if (c.converter == jisToUtf8) {
            usePool(20);
            text = runFile(generator.eucThroughUtf8(3 * blockSize, true), eucToJis).output;
        }
        for (const std::size_t cut : {std::size_t{0}, text.size() / 3, std::size_t{blockSize} - 1, std::size_t{blockSize}, 2 * std::size_t{blockSize} + 1}) {
            // The cut moved to the start of a character: after an ASCII byte of the text.
            std::size_t at = std::min(cut, text.size());
            while (at > 0 && (text[at - 1] >= 0x80 || text[at - 1] == 0x1B)) --at;
            if (c.converter == jisToUtf8) at = 0;  // a kanji run may be open anywhere else
            const Bytes before(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at));
            Bytes input = before;
            input.insert(input.end(), c.unconvertible.begin(), c.unconvertible.end());
            input.insert(input.end(), text.begin() + static_cast<std::ptrdiff_t>(at), text.end());
            usePool(20);
            const Bytes expected = before.empty() ? Bytes{} : runFile(before, c.converter).output;
            for (const int blocks : {20, 2, 3, 5}) {
                SCOPED_TRACE(::testing::Message() << c.name << ", stopped after " << at << " bytes, " << blocks << " blocks");
                const FileRun run = convertWithPool(blocks, input, c.converter);
                EXPECT_TRUE(run.unconvertible);
                EXPECT_FALSE(run.stopped);
                EXPECT_TRUE(sameBytes(run.output, expected));
            }
            if (input.size() <= blockSize) {
                const FileRun piece = runPiece(input, c.converter);
                EXPECT_TRUE(piece.unconvertible);
                EXPECT_TRUE(sameBytes(piece.output, expected));
            }
        }
    }
}

}  // namespace
}  // namespace xel::testing
