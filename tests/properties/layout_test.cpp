// A file converts to the same bytes whichever way the pool lays it out: read whole into memory,
// streamed chunk by chunk through pools of three, four and five blocks, through two-block mode,
// or switched to streaming when its output catches up with its input; and wherever the block
// boundaries fall in it. A character, pair or escape sequence that a block boundary cuts converts
// exactly as it does away from any boundary, at every place the boundary can fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/dispatch.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "properties/generated_text.h"
#include "support/settings_for_tests.h"

namespace xel::testing {
namespace {

struct NamedConverter {
    const char* name;
    Converter converter;
};

constexpr NamedConverter allConverters[] = {
    {"sjisToEuc", sjisToEuc},   {"eucToSjis", eucToSjis}, {"sjisToJis", sjisToJis}, {"eucToJis", eucToJis},
    {"jisToSjis", jisToSjis},   {"jisToEuc", jisToEuc},   {"jisToJis", jisToJis},   {"copyThrough", copyThrough},
    {"sjisToUtf8", sjisToUtf8}, {"eucToUtf8", eucToUtf8}, {"jisToUtf8", jisToUtf8}, {"utf8ToSjis", utf8ToSjis},
    {"utf8ToEuc", utf8ToEuc},   {"utf8ToJis", utf8ToJis},
};

// The converters of UTF-16 read or write units, which a block boundary never cuts: their input
// in front of a text moves it by whole units.
constexpr NamedConverter utf16Converters[] = {
    {"sjisToUtf16le", sjisToUtf16le},       {"sjisToUtf16be", sjisToUtf16be},
    {"eucToUtf16le", eucToUtf16le},         {"eucToUtf16be", eucToUtf16be},
    {"jisToUtf16le", jisToUtf16le},         {"jisToUtf16be", jisToUtf16be},
    {"utf8ToUtf16le", utf8ToUtf16le},       {"utf8ToUtf16be", utf8ToUtf16be},
    {"utf16leToSjis", utf16leToSjis},       {"utf16beToSjis", utf16beToSjis},
    {"utf16leToEuc", utf16leToEuc},         {"utf16beToEuc", utf16beToEuc},
    {"utf16leToJis", utf16leToJis},         {"utf16beToJis", utf16beToJis},
    {"utf16leToUtf8", utf16leToUtf8},       {"utf16beToUtf8", utf16beToUtf8},
    {"utf16leToUtf16be", utf16leToUtf16be}, {"utf16beToUtf16le", utf16beToUtf16le},
    {"utf16leToUtf16le", utf16leToUtf16le}, {"utf16beToUtf16be", utf16beToUtf16be},
    {"utf8ToMarkedUtf8", utf8ToMarkedUtf8},
};

const char* nameOf(Converter converter) {
    for (const NamedConverter& named : allConverters) {
        if (named.converter == converter) return named.name;
    }
    return "?";
}

// Text-like noise: runs of ASCII with line ends, of random bytes, of Shift-JIS, EUC and JIS
// pairs, the escapes and shifts of JIS, and runs of the characters that write the most for each
// byte they read, so that every converter meets every case at every kind of boundary.
Bytes mixedText(std::size_t size, std::uint32_t seed) {
    Bytes text;
    auto next = [&seed] {
        seed = seed * 1664525 + 1013904223;
        return seed >> 8;
    };
    const Bytes escapes[] = {hex("1B 24 42"), hex("1B 24 40"), hex("1B 4B"), hex("1B 28 4A"), hex("1B 28 42"),
                             hex("1B 48"),    hex("1B 28 49"), hex("0E"),    hex("0F")};
    // Kana, 8-bit bytes after a run in 7-bit mode, ESC and 8-bit bytes, kanji-in after SO.
    // UTF-8: kana and a kanji, and a character that only a replacement can write.
    const Bytes growing[] = {hex("B1"),
                             hex("88 9F 80"),
                             hex("B0 A1 80"),
                             hex("1B B1"),
                             hex("0E 31 1B 4B 1B 48"),
                             hex("8E B1 B0 A1 8F A2 AF"),
                             hex("EF BD B1 E4 BA 9C 41 F0 9F 98 80")};
    while (text.size() < size) {
        const unsigned length = next() % 300;
        switch (next() % 6) {
            case 0:
                for (unsigned i = 0; i < length; ++i) {
                    text.push_back(static_cast<std::uint8_t>(i % 40 == 39 ? 0x0A : 0x20 + next() % 0x5F));
                }
                break;
            case 1:
                for (unsigned i = 0; i < length % 20; ++i) text.push_back(static_cast<std::uint8_t>(next()));
                break;
            case 2:  // Shift-JIS and EUC pairs
                for (unsigned i = 0; i < length; ++i) {
                    text.push_back(static_cast<std::uint8_t>(0x88 + next() % 0x10));
                    text.push_back(static_cast<std::uint8_t>(0xA1 + next() % 0x5E));
                }
                break;
            case 3:  // JIS pairs
                for (unsigned i = 0; i < length; ++i) text.push_back(static_cast<std::uint8_t>(0x21 + next() % 0x5E));
                break;
            case 4: {
                const Bytes& escape = escapes[next() % std::size(escapes)];
                text.insert(text.end(), escape.begin(), escape.end());
                break;
            }
            default: {
                const Bytes& unit = growing[next() % std::size(growing)];
                for (unsigned i = 0; i < length; ++i) text.insert(text.end(), unit.begin(), unit.end());
            }
        }
    }
    text.resize(size);
    return text;
}

Bytes repeated(const Bytes& unit, std::size_t times) {
    Bytes out;
    for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// Twenty blocks hold the file in memory; the others are smaller than the file.
FileRun convertWithPool(int blocks, const Bytes& input, Converter converter) {
    usePool(blocks);
    return runFile(input, converter);
}

// A file of `prefix`, ASCII `fill` and `tail`, with the tail starting at every offset from
// tail.size() bytes before `boundary` to the boundary itself, so that the block boundary falls
// before the tail, at every byte inside it, and just after it. The prefix leaves the reader in
// its starting state, so the file must give the prefix's output, the fill, and what the tail
// gives as a file of its own, in each pool of `pools` blocks.
struct CutTail {
    Converter converter;
    Bytes prefix;
    Bytes prefixOutput;
    std::uint8_t fill;
    Bytes tail;
    Bytes tailOutput;
};

void expectTailCutAnywhere(const CutTail& cut, std::size_t boundary, std::initializer_list<int> pools) {
    for (std::size_t before = 0; before <= cut.tail.size(); ++before) {
        const std::size_t fill = boundary - before - cut.prefix.size();
        Bytes file = cut.prefix;
        file.insert(file.end(), fill, cut.fill);
        file.insert(file.end(), cut.tail.begin(), cut.tail.end());
        Bytes expected = cut.prefixOutput;
        expected.insert(expected.end(), fill, cut.fill);
        expected.insert(expected.end(), cut.tailOutput.begin(), cut.tailOutput.end());
        for (const int blocks : pools) {
            SCOPED_TRACE(::testing::Message() << "the tail " << before << " bytes before the boundary at " << boundary
                                              << ", " << blocks << " blocks");
            EXPECT_TRUE(sameBytes(convertWithPool(blocks, file, cut.converter).output, expected));
        }
    }
}

using LayoutTest = ConverterTest;

// The conversions to and from UTF-8 replace what they cannot convert (/R), so that they go
// through every input to its end.
TEST_F(LayoutTest, EveryConverterGivesTheSameBytesInEveryLayout) {
    const Bytes mixed = mixedText(400000, 2024);
    TextGenerator generator(2024);
    const Bytes anyBytes = generator.anyBytes(3 * blockSize + 9000);
    const Bytes sjis = generator.validSjis(3 * blockSize + 9000);
    const Bytes euc = generator.validEuc(3 * blockSize + 9000);
    Bytes utf8 = generator.utf8Holdable(3 * blockSize + 9000, TextGenerator::codeForEuc);
    for (std::size_t at = 100; at < utf8.size(); at += 700) utf8[at] = static_cast<std::uint8_t>(0x80 + at % 0x80);
    const std::pair<const char*, const Bytes*> inputs[] = {
        {"mixed text", &mixed},
        {"any bytes", &anyBytes},
        {"Shift-JIS", &sjis},
        {"EUC", &euc},
        {"UTF-8 with invalid bytes", &utf8},
    };
    settingsForTests().replaceUnconvertible = 1;
    std::vector<NamedConverter> every(std::begin(allConverters), std::end(allConverters));
    every.insert(every.end(), std::begin(utf16Converters), std::end(utf16Converters));
    for (const bool sevenBit : {false, true}) {
        settingsForTests().sevenBit = sevenBit;
        for (const NamedConverter& named : every) {
            for (const auto& [inputName, input] : inputs) {
                SCOPED_TRACE(::testing::Message() << named.name << (sevenBit ? " /7 " : " /8 ") << inputName);
                const FileRun inMemory = convertWithPool(20, *input, named.converter);
                EXPECT_FALSE(inMemory.output.empty());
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

// ASCII in front of a text goes out unchanged and leaves every converter as it started, so the
// text must come out the same after it, while its block boundaries fall elsewhere.
TEST_F(LayoutTest, SameOutputWhereverTheBlockBoundariesFall) {
    const Bytes text = mixedText(150000, 7);
    settingsForTests().replaceUnconvertible = 1;
    for (const bool sevenBit : {false, true}) {
        settingsForTests().sevenBit = sevenBit;
        for (const auto& [name, converter] : allConverters) {
            const Bytes alone = convertWithPool(20, text, converter).output;
            for (const int blocks : {3, 20}) {
                for (const std::size_t shift : {1u, 2u, 3u, 5u, 8u, 13u, 100u, 4097u, 20000u, 32767u}) {
                    SCOPED_TRACE(::testing::Message() << name << (sevenBit ? ", 7-bit, " : ", 8-bit, ") << blocks
                                                      << " blocks, " << shift << " bytes in front");
                    Bytes input(shift, 'x');
                    input.insert(input.end(), text.begin(), text.end());
                    Bytes expected(shift, 'x');
                    expected.insert(expected.end(), alone.begin(), alone.end());
                    EXPECT_TRUE(sameBytes(convertWithPool(blocks, input, converter).output, expected));
                }
            }
        }
    }
}

// The same for the converters of UTF-16, with whole units of text in front (spaces: U+2020 in
// UTF-16), in every layout the same bytes.
TEST_F(LayoutTest, Utf16ConvertersGiveTheSameBytesWhereverTheBlockBoundariesFall) {
    const Bytes text = mixedText(150000, 7);
    settingsForTests().replaceUnconvertible = 1;
    for (const auto& [name, converter] : utf16Converters) {
        for (const std::size_t shift : {2u, 6u, 100u, 4098u, 20000u, 32766u}) {
            SCOPED_TRACE(::testing::Message() << name << ", " << shift << " bytes in front");
            Bytes input(shift, ' ');
            input.insert(input.end(), text.begin(), text.end());
            const Bytes alone = convertWithPool(20, input, converter).output;
            EXPECT_FALSE(alone.empty());
            for (const int blocks : {2, 3, 5}) {
                EXPECT_TRUE(sameBytes(convertWithPool(blocks, input, converter).output, alone)) << blocks << " blocks";
            }
        }
    }
}

// Half-width katakana double in EUC. After `ascii` blocks of ASCII come `kana` bytes of
// katakana: with one block of ASCII the output catches up with the block being read and the file
// switches to streaming halfway, even with twenty blocks; with two it stays in memory.
TEST_F(LayoutTest, OutputThatOutgrowsItsInputSwitchesToStreamingAndKeepsItsBytes) {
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
TEST_F(LayoutTest, Utf8OutputThatOutgrowsItsInputSwitchesToStreaming) {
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
TEST_F(LayoutTest, AConversionStopsAtTheSameSequenceInEveryLayout) {
    struct Case {
        Converter converter;
        Bytes text;
        Bytes unconvertible;
    };
    TextGenerator generator(77);
    const Case cases[] = {
        {sjisToUtf8, generator.sjisThroughUtf8(3 * blockSize), {0x85, 0x40}},
        {eucToUtf8, generator.eucThroughUtf8(3 * blockSize), {0x8F, 0xFC, 0xFC}},
        {jisToUtf8, generator.validSjis(1), {0x1B, '(', 'I', 0x60}},
        {utf8ToSjis, generator.utf8Holdable(3 * blockSize, TextGenerator::codeForSjis), {0xE4, 0xB8, 0x82}},
        {utf8ToEuc, generator.utf8Holdable(3 * blockSize, TextGenerator::codeForEuc), {0xF0, 0x9F, 0x98, 0x80}},
        {utf8ToJis, generator.utf8Holdable(3 * blockSize, TextGenerator::codeForJis), {0xEE, 0x80, 0x80}},
    };
    for (const Case& c : cases) {
        Bytes text = c.text;
        if (c.converter == jisToUtf8) {
            usePool(20);
            text = runFile(generator.eucThroughUtf8(3 * blockSize, true), eucToJis).output;
        }
        for (const std::size_t cut : {std::size_t{0}, text.size() / 3, std::size_t{blockSize} - 1,
                                      std::size_t{blockSize}, 2 * std::size_t{blockSize} + 1}) {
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
                SCOPED_TRACE(::testing::Message()
                             << nameOf(c.converter) << ", stopped after " << at << " bytes, " << blocks << " blocks");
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

// The sequence of each converter that is the hardest to cut, after a lead-in whose output is
// longer or shorter than itself, repeated so that the output is elsewhere in its block when the
// input block ends, and its block changes while the input is in the middle of one; in 8-bit and
// 7-bit form, in two-block mode and in a pool of four.
TEST_F(LayoutTest, SequencesCutByABlockBoundary) {
    struct Case {
        Converter converter;
        const char* sequence;
        const char* leadIn;
    };
    const Case cases[] = {
        {sjisToEuc, "88 9F 88 0A B1", "B1"},
        {eucToSjis, "B0 A1 8E B1 8F A1 A2 A4 0A", "8E B1"},
        {sjisToJis, "88 9F 88 9F B1 81 0A", "88 9F 41"},
        {eucToJis, "B0 A1 8E B1 8F A2 AF", "B0 A1 41"},
        {jisToSjis, "1B 24 42 30 21 21 21 1B 28 4A 1B 28 49", "1B 28 42"},
        {jisToEuc, "1B 4B 30 21 1B 48 1B B1", "B1"},
        {jisToJis, "1B 24 40 30 21 1B 24 42 21 21 1B 28 42 1B 28 42 1B 24 41", "1B 28 42"},
        {sjisToUtf8, "88 9F B1 81 0A 80", "B1"},
        {eucToUtf8, "B0 A1 8E B1 8F B0 A1 8F F0 40 A1 41", "8E B1"},
        {jisToUtf8, "1B 24 42 30 21 1B 28 49 31 1B 24 41 1B 28 42", "B1"},
        {utf8ToSjis, "E4 BA 9C EF BD B1 F0 9F 98 80 E3 81", "EF BD B1"},
        {utf8ToEuc, "E4 BA 9C EF BD B1 E4 B8 82 EE 80 80", "41"},
        {utf8ToJis, "E4 BA 9C EF BD B1 F0 9F 98 80 41", "E4 BA 9C 41"},
    };
    settingsForTests().replaceUnconvertible = 1;
    for (const bool sevenBit : {false, true}) {
        settingsForTests().sevenBit = sevenBit;
        for (const Case& c : cases) {
            const std::pair<std::size_t, std::size_t> rounds[] = {
                {0, blockSize}, {700, blockSize}, {700, 2 * blockSize}};
            for (const auto& [leadInCount, boundary] : rounds) {
                SCOPED_TRACE(::testing::Message() << nameOf(c.converter) << (sevenBit ? " /7 " : " /8 ") << c.sequence
                                                  << " after a lead-in of " << leadInCount);
                usePool(4);
                CutTail cut{c.converter, repeated(hex(c.leadIn), leadInCount), {}, 'x', hex(c.sequence), {}};
                // The lead-in and one ASCII byte, after which every converter is as it started.
                cut.prefix.push_back('x');
                cut.prefixOutput = runFile(cut.prefix, c.converter).output;
                cut.tail.push_back('A');
                cut.tailOutput = runFile(cut.tail, c.converter).output;
                expectTailCutAnywhere(cut, boundary, {2, 4});
            }
        }
    }
}

// Many sequences of each converter, whole and cut short, after each text that leaves the reader
// in its starting state (ASCII, and text whose output is longer or shorter than itself, so that
// the output block may end before or after the input block), across the first and the second
// block boundary, in memory and streaming.
struct BoundaryCase {
    Converter converter;
    bool sevenBit;
    std::vector<const char*> sequences;  // hexadecimal pairs
    // Besides ASCII, text that leaves the reader in its starting state and whose output is longer
    // or shorter than itself, so that the output block does not end where the input block does.
    std::vector<const char*> prefixUnits;
};

const std::vector<BoundaryCase> boundaryCases = {
    {sjisToEuc, false, {"88 9F", "88 0A", "B1", "E0 A1 FD", "81"}, {"B1"}},
    {eucToSjis, false, {"B0 A1", "8E B1", "8F A1 A2", "A4 0A", "8F 0A 0A", "8E"}, {"8E B1", "8F 41 42"}},
    {sjisToJis, false, {"88 9F 88 9F", "B1 88 9F", "81 0A"}, {"88 9F 41"}},
    {sjisToJis, true, {"B1 B2 88 9F 41", "88 9F B1 41", "B1 88"}, {"B1 41"}},
    {eucToJis, false, {"B0 A1 B0 A1", "8E B1 8F A2 AF", "B0 0A"}, {"8E B1", "B0 A1 41"}},
    {eucToJis, true, {"8E B1 B0 A1 8E B2", "8F A2 AF 8E B1"}, {"8E B1 41"}},
    {jisToSjis,
     false,
     {"1B 24 42 30 21 21 21 1B 28 4A", "1B 4B 30 21 1B 48", "1B 28 49 31", "1B 24 41 30", "1B 24 42 30 1B 28 4A"},
     {"1B 24 42 30 21 1B 28 4A"}},
    {jisToSjis, true, {"0E 31 0D 0F", "1B 24 42 30 21 0E 31"}, {"1B 4B 30 21 1B 48"}},
    {jisToEuc,
     false,
     {"1B 24 40 30 21 1B 28 42", "1B B1", "1B 24 42 30 0D 41"},
     {"B1", "1B 24 42 30 21 30 21 1B 28 4A"}},
    {jisToEuc, true, {"0E 31 32 0F 41", "1B 24 42 7F 7F"}, {"0E 31 0F"}},
    {jisToJis,
     false,
     {"1B 24 42 1B 24 42 30 21 1B 28 4A 1B 28 42", "1B 4B 30 21 0D 0A 30 21"},
     {"1B 28 42", "1B 4B 30 21 1B 48"}},
    {jisToJis, true, {"0E 31 1B 24 42 30 21", "B1 B2 41"}, {"B1 41"}},
    // The conversions to and from UTF-8, with /R: sequences that convert, and sequences that are
    // replaced, whole and cut.
    {sjisToUtf8, false, {"88 9F 82 A0", "B1 80", "81 0A", "85 40", "F0 40", "88"}, {"B1", "88 9F"}},
    {eucToUtf8, false, {"B0 A1", "8E B1", "8F B0 A1", "8F F0 40", "8F A1 41", "A1 8E B1", "8F"}, {"8E B1", "8F B0 A1"}},
    {jisToUtf8,
     false,
     {"1B 24 42 30 21 21 21 1B 28 42", "1B 28 49 31 1B 28 4A", "1B 24 41 30", "1B 24 42 30 0A", "B1"},
     {"1B 24 42 30 21 1B 28 42", "1B 28 49 31 1B 28 42"}},
    {jisToUtf8, true, {"0E 31 0F", "0E 60 0F"}, {"0E 31 0F"}},
    {utf8ToSjis, false, {"E4 BA 9C", "EF BD B1", "C2 A5", "F0 9F 98 80", "E3 81 41", "E3"}, {"EF BD B1", "C3 A9"}},
    {utf8ToEuc, false, {"E4 BA 9C", "EF BD B1", "E4 B8 82", "EE 80 80", "ED A0 80"}, {"C3 A9", "E4 B8 82"}},
    {utf8ToJis, false, {"E4 BA 9C E3 81 82", "EF BD B1 E4 BA 9C", "F0 9F 98 80", "E4"}, {"E4 BA 9C 41"}},
    {utf8ToJis, true, {"EF BD B1 E4 BA 9C", "EF BD B1 80"}, {"EF BD B1 41"}},
};

TEST_F(LayoutTest, SequencesCutByABlockBoundaryConvertAsAWhole) {
    constexpr std::size_t prefixRepeats = 200;
    const Bytes tail = {'x', 'y', 0x0D, 0x0A, 'z'};
    settingsForTests().replaceUnconvertible = 1;
    for (const BoundaryCase& c : boundaryCases) {
        settingsForTests().sevenBit = c.sevenBit;
        std::vector<const char*> prefixUnits = c.prefixUnits;
        prefixUnits.push_back("41");
        for (const char* unitText : prefixUnits) {
            usePool(4);
            const Bytes prefix = repeated(hex(unitText), prefixRepeats);
            const Bytes prefixOutput = repeated(runFile(hex(unitText), c.converter).output, prefixRepeats);
            for (const char* sequenceText : c.sequences) {
                SCOPED_TRACE(::testing::Message() << nameOf(c.converter) << (c.sevenBit ? " /7 " : " /8 ")
                                                  << sequenceText << " after " << unitText);
                Bytes small = hex(sequenceText);
                small.insert(small.end(), tail.begin(), tail.end());
                usePool(4);
                const CutTail cut{c.converter, prefix, prefixOutput, 'A', small, runFile(small, c.converter).output};
                // By the second boundary the output block no longer ends where the input block
                // does.
                for (const std::size_t boundary : {blockSize, 2 * blockSize}) {
                    expectTailCutAnywhere(cut, boundary, {20, 3});
                }
            }
        }
    }
}

}  // namespace
}  // namespace xel::testing
