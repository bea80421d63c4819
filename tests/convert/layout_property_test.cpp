// Every converter writes the same bytes whatever the layout of the pool (in memory, streaming
// through a small pool, two-block mode) and wherever the block boundaries fall in the text; and
// a character or an escape cut by a block boundary is converted as if it were whole.
#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/dispatch.h"
#include "driver/run_settings.h"

namespace xel::testing {
namespace {

struct NamedConverter {
    const char* name;
    Converter converter;
};

const NamedConverter allConverters[] = {
    {"sjisToEuc", sjisToEuc}, {"eucToSjis", eucToSjis}, {"sjisToJis", sjisToJis},
    {"eucToJis", eucToJis},   {"jisToSjis", jisToSjis}, {"jisToEuc", jisToEuc},
    {"jisToJis", jisToJis},   {"copyThrough", copyThrough}, {"sjisToUtf8", sjisToUtf8},
    {"eucToUtf8", eucToUtf8}, {"jisToUtf8", jisToUtf8}, {"utf8ToSjis", utf8ToSjis},
    {"utf8ToEuc", utf8ToEuc}, {"utf8ToJis", utf8ToJis},
};

// Text-like noise: runs of ASCII with line ends, of random bytes, of Shift-JIS, EUC and JIS
// pairs, the escapes and shifts of JIS, and runs of the characters that write the most for each
// byte they read, so that every converter meets every case at every kind of boundary.
Bytes mixedText(std::size_t size, std::uint32_t seed) {
    Bytes text;
    auto next = [&seed] {
        seed = seed * 1664525 + 1013904223;
        return seed >> 8;
    };
    const Bytes escapes[] = {hex("1B 24 42"), hex("1B 24 40"), hex("1B 4B"), hex("1B 28 4A"),
                             hex("1B 28 42"), hex("1B 48"),    hex("1B 28 49"), hex("0E"), hex("0F")};
    // Kana, 8-bit bytes after a run in 7-bit mode, ESC and 8-bit bytes, kanji-in after SO.
    // UTF-8: kana and a kanji, and a character that only a replacement can write.
    const Bytes growing[] = {hex("B1"), hex("88 9F 80"), hex("B0 A1 80"), hex("1B B1"),
                             hex("0E 31 1B 4B 1B 48"), hex("8E B1 B0 A1 8F A2 AF"),
                             hex("EF BD B1 E4 BA 9C 41 F0 9F 98 80")};
    while (text.size() < size) {
        const unsigned length = next() % 300;
        switch (next() % 6) {
            case 0:
                for (unsigned i = 0; i < length; ++i) text.push_back(static_cast<std::uint8_t>(i % 40 == 39 ? 0x0A : 0x20 + next() % 0x5F));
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

// The conversions to and from UTF-8 replace what they cannot convert (/R), so that they go
// through every input to its end.
class LayoutTest : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        runSettings.replaceUnconvertible = 1;
    }
};

TEST_F(LayoutTest, SameOutputInMemoryStreamingAndTwoBlockMode) {
    const Bytes input = mixedText(400000, 2024);
    for (const bool sevenBit : {false, true}) {
        runSettings.sevenBit = sevenBit;
        for (const auto& [name, converter] : allConverters) {
            SCOPED_TRACE(::testing::Message() << name << (sevenBit ? ", 7-bit" : ", 8-bit"));
            usePool(20);  // 400000 bytes fit: converted in memory
            const FileRun inMemory = runFile(input, converter);
            EXPECT_FALSE(inMemory.output.empty());
            for (const int blocks : {2, 3, 5}) {
                SCOPED_TRACE(::testing::Message() << blocks << " blocks");
                usePool(blocks);
                const FileRun run = runFile(input, converter);
                EXPECT_TRUE(run.streamed);
                EXPECT_EQ(run.output, inMemory.output);
            }
        }
    }
}

// ASCII in front of a text goes out unchanged and leaves every converter as it started, so the
// text must come out the same after it, while its block boundaries fall elsewhere.
TEST_F(LayoutTest, SameOutputWhereverTheBlockBoundariesFall) {
    const Bytes text = mixedText(150000, 7);
    for (const bool sevenBit : {false, true}) {
        runSettings.sevenBit = sevenBit;
        for (const auto& [name, converter] : allConverters) {
            usePool(20);
            const Bytes alone = runFile(text, converter).output;
            for (const int blocks : {3, 20}) {
                usePool(blocks);
                for (const std::size_t shift : {1u, 2u, 3u, 5u, 8u, 13u, 100u, 4097u, 20000u, 32767u}) {
                    SCOPED_TRACE(::testing::Message() << name << (sevenBit ? ", 7-bit, " : ", 8-bit, ") << blocks
                                                      << " blocks, " << shift << " bytes in front");
                    Bytes input(shift, 'x');
                    input.insert(input.end(), text.begin(), text.end());
                    Bytes expected(shift, 'x');
                    expected.insert(expected.end(), alone.begin(), alone.end());
                    EXPECT_TRUE(runFile(input, converter).output == expected);
                }
            }
        }
    }
}

// Each sequence is put at every offset across the end of an input block, after ASCII text, and
// must give what it gives alone. A lead-in that writes less or more than it reads comes first in
// further rounds, so that the output is elsewhere in its block when the input block ends, and
// its block changes while the input is in the middle of one.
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
    for (const bool sevenBit : {false, true}) {
        runSettings.sevenBit = sevenBit;
        for (const auto& c : cases) {
            const std::pair<int, std::size_t> rounds[] = {{0, 32768}, {700, 32768}, {700, 65536}};
            for (const auto& [leadInCount, boundary] : rounds) {
                usePool(4);
                Bytes tail = hex(c.sequence);
                tail.push_back('A');
                const Bytes tailAlone = runFile(tail, c.converter).output;
                // The lead-in and one ASCII byte, after which every converter is as it started.
                Bytes leadIn;
                for (int i = 0; i < leadInCount; ++i) {
                    const Bytes unit = hex(c.leadIn);
                    leadIn.insert(leadIn.end(), unit.begin(), unit.end());
                }
                leadIn.push_back('x');
                const Bytes leadInAlone = runFile(leadIn, c.converter).output;
                for (const int blocks : {2, 4}) {
                    usePool(blocks);
                    for (std::size_t start = boundary - tail.size(); start <= boundary; ++start) {
                        SCOPED_TRACE(::testing::Message() << c.sequence << " at " << start << " after a lead-in of "
                                                          << leadInCount << ", " << blocks << " blocks"
                                                          << (sevenBit ? ", 7-bit" : ""));
                        const std::size_t ascii = start - leadIn.size();
                        Bytes input = leadIn;
                        input.insert(input.end(), ascii, 'x');
                        input.insert(input.end(), tail.begin(), tail.end());
                        Bytes expected = leadInAlone;
                        expected.insert(expected.end(), ascii, 'x');
                        expected.insert(expected.end(), tailAlone.begin(), tailAlone.end());
                        EXPECT_EQ(toHex(runFile(input, c.converter).output), toHex(expected));
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace xel::testing
