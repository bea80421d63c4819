// Every converter writes the same bytes whatever the layout of the pool: in memory, streaming
// through a small pool, and in two-block mode; and a character or an escape cut by a block
// boundary is converted as if it were whole.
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
    {"jisToJis", jisToJis},   {"copyThrough", copyThrough},
};

// Text-like noise: runs of ASCII with line ends, of random bytes, of Shift-JIS, EUC and JIS
// pairs, and the escapes and shifts of JIS, so that every converter meets every case at every
// kind of boundary.
Bytes mixedText(std::size_t size, std::uint32_t seed) {
    Bytes text;
    auto next = [&seed] {
        seed = seed * 1664525 + 1013904223;
        return seed >> 8;
    };
    const Bytes escapes[] = {hex("1B 24 42"), hex("1B 24 40"), hex("1B 4B"), hex("1B 28 4A"),
                             hex("1B 28 42"), hex("1B 48"),    hex("1B 28 49"), hex("0E"), hex("0F")};
    while (text.size() < size) {
        const unsigned length = next() % 300;
        switch (next() % 5) {
            case 0:
                for (unsigned i = 0; i < length; ++i) text.push_back(i % 40 == 39 ? 0x0A : 0x20 + next() % 0x5F);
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
            default: {
                const Bytes& escape = escapes[next() % std::size(escapes)];
                text.insert(text.end(), escape.begin(), escape.end());
            }
        }
    }
    text.resize(size);
    return text;
}

class LayoutTest : public ConverterTest {};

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

// Each sequence is put at every offset across the end of the first block, after ASCII text, and
// must give what it gives alone.
TEST_F(LayoutTest, SequencesCutByABlockBoundary) {
    struct Case {
        Converter converter;
        const char* sequence;
    };
    const Case cases[] = {
        {sjisToEuc, "88 9F 88 0A B1"},
        {eucToSjis, "B0 A1 8E B1 8F A1 A2 A4 0A"},
        {sjisToJis, "88 9F 88 9F B1 81 0A"},
        {eucToJis, "B0 A1 8E B1 8F A2 AF"},
        {jisToSjis, "1B 24 42 30 21 21 21 1B 28 4A 1B 28 49"},
        {jisToEuc, "1B 4B 30 21 1B 48 1B B1"},
        {jisToJis, "1B 24 40 30 21 1B 24 42 21 21 1B 28 42 1B 28 42 1B 24 41"},
    };
    for (const int blocks : {2, 3, 4}) {
        for (const bool sevenBit : {false, true}) {
            runSettings.sevenBit = sevenBit;
            for (const auto& c : cases) {
                usePool(4);
                Bytes tail = hex(c.sequence);
                tail.push_back('A');
                const Bytes alone = runFile(tail, c.converter).output;
                usePool(blocks);
                for (std::size_t prefix = 32768 - tail.size(); prefix <= 32768; ++prefix) {
                    SCOPED_TRACE(::testing::Message() << c.sequence << " after " << prefix << " bytes, " << blocks
                                                      << " blocks" << (sevenBit ? ", 7-bit" : ""));
                    Bytes input(prefix, 'x');
                    input.insert(input.end(), tail.begin(), tail.end());
                    Bytes expected(prefix, 'x');
                    expected.insert(expected.end(), alone.begin(), alone.end());
                    EXPECT_EQ(toHex(runFile(input, c.converter).output), toHex(expected));
                }
            }
        }
    }
}

}  // namespace
}  // namespace xel::testing
