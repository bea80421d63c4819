// A character, pair or escape sequence that a block boundary cuts converts exactly as it does
// away from any boundary: in memory and while streaming chunk by chunk (as two-block mode does),
// at every place the boundary can fall. Up to the sequence the file holds text that leaves every
// reader in its starting state (ASCII, after text whose output is longer or shorter, so that the
// output block may end before or after the input block), so the expected bytes are the output of
// that text followed by what the sequence gives as a small file of its own.
#include <gtest/gtest.h>

#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "properties/generated_text.h"

namespace xel::testing {
namespace {

struct BoundaryCase {
    const char* name;
    Converter converter;
    bool sevenBit;
    std::vector<const char*> sequences;  // hexadecimal pairs
    // Besides ASCII, text that leaves the reader in its starting state and whose output is longer
    // or shorter than itself, so that the output block does not end where the input block does.
    std::vector<const char*> prefixUnits;
};

const std::vector<BoundaryCase> boundaryCases = {
    {"sjisToEuc", sjisToEuc, false, {"88 9F", "88 0A", "B1", "E0 A1 FD", "81"}, {"B1"}},
    {"eucToSjis", eucToSjis, false, {"B0 A1", "8E B1", "8F A1 A2", "A4 0A", "8F 0A 0A", "8E"}, {"8E B1", "8F 41 42"}},
    {"sjisToJis", sjisToJis, false, {"88 9F 88 9F", "B1 88 9F", "81 0A"}, {"88 9F 41"}},
    {"sjisToJis /7", sjisToJis, true, {"B1 B2 88 9F 41", "88 9F B1 41", "B1 88"}, {"B1 41"}},
    {"eucToJis", eucToJis, false, {"B0 A1 B0 A1", "8E B1 8F A2 AF", "B0 0A"}, {"8E B1", "B0 A1 41"}},
    {"eucToJis /7", eucToJis, true, {"8E B1 B0 A1 8E B2", "8F A2 AF 8E B1"}, {"8E B1 41"}},
    {"jisToSjis", jisToSjis, false,
     {"1B 24 42 30 21 21 21 1B 28 4A", "1B 4B 30 21 1B 48", "1B 28 49 31", "1B 24 41 30", "1B 24 42 30 1B 28 4A"},
     {"1B 24 42 30 21 1B 28 4A"}},
    {"jisToSjis /7", jisToSjis, true, {"0E 31 0D 0F", "1B 24 42 30 21 0E 31"}, {"1B 4B 30 21 1B 48"}},
    {"jisToEuc", jisToEuc, false, {"1B 24 40 30 21 1B 28 42", "1B B1", "1B 24 42 30 0D 41"},
     {"B1", "1B 24 42 30 21 30 21 1B 28 4A"}},
    {"jisToEuc /7", jisToEuc, true, {"0E 31 32 0F 41", "1B 24 42 7F 7F"}, {"0E 31 0F"}},
    {"jisToJis", jisToJis, false, {"1B 24 42 1B 24 42 30 21 1B 28 4A 1B 28 42", "1B 4B 30 21 0D 0A 30 21"},
     {"1B 28 42", "1B 4B 30 21 1B 48"}},
    {"jisToJis /7", jisToJis, true, {"0E 31 1B 24 42 30 21", "B1 B2 41"}, {"B1 41"}},
    // The conversions to and from UTF-8, with /R: sequences that convert, and sequences that are
    // replaced, whole and cut.
    {"sjisToUtf8", sjisToUtf8, false, {"88 9F 82 A0", "B1 80", "81 0A", "85 40", "F0 40", "88"}, {"B1", "88 9F"}},
    {"eucToUtf8", eucToUtf8, false, {"B0 A1", "8E B1", "8F B0 A1", "8F F0 40", "8F A1 41", "A1 8E B1", "8F"},
     {"8E B1", "8F B0 A1"}},
    {"jisToUtf8", jisToUtf8, false,
     {"1B 24 42 30 21 21 21 1B 28 42", "1B 28 49 31 1B 28 4A", "1B 24 41 30", "1B 24 42 30 0A", "B1"},
     {"1B 24 42 30 21 1B 28 42", "1B 28 49 31 1B 28 42"}},
    {"jisToUtf8 /7", jisToUtf8, true, {"0E 31 0F", "0E 60 0F"}, {"0E 31 0F"}},
    {"utf8ToSjis", utf8ToSjis, false, {"E4 BA 9C", "EF BD B1", "C2 A5", "F0 9F 98 80", "E3 81 41", "E3"},
     {"EF BD B1", "C3 A9"}},
    {"utf8ToEuc", utf8ToEuc, false, {"E4 BA 9C", "EF BD B1", "E4 B8 82", "EE 80 80", "ED A0 80"}, {"C3 A9", "E4 B8 82"}},
    {"utf8ToJis", utf8ToJis, false, {"E4 BA 9C E3 81 82", "EF BD B1 E4 BA 9C", "F0 9F 98 80", "E4"}, {"E4 BA 9C 41"}},
    {"utf8ToJis /7", utf8ToJis, true, {"EF BD B1 E4 BA 9C", "EF BD B1 80"}, {"EF BD B1 41"}},
};

const Bytes tail = {'x', 'y', 0x0D, 0x0A, 'z'};

Bytes repeated(const Bytes& unit, std::size_t times) {
    Bytes out;
    for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

using BlockBoundaryTest = ConverterTest;

TEST_F(BlockBoundaryTest, SequencesCutByABlockBoundaryConvertAsAWhole) {
    constexpr std::size_t prefixRepeats = 200;
    runSettings.replaceUnconvertible = 1;
    for (const BoundaryCase& c : boundaryCases) {
        runSettings.sevenBit = c.sevenBit ? 1 : 0;
        std::vector<const char*> prefixUnits = c.prefixUnits;
        prefixUnits.push_back("41");
        for (const char* unitText : prefixUnits) {
            usePool(4);
            const Bytes prefix = repeated(hex(unitText), prefixRepeats);
            const Bytes prefixOutput = repeated(runFile(hex(unitText), c.converter).output, prefixRepeats);
            for (const char* sequenceText : c.sequences) {
                Bytes small = hex(sequenceText);
                small.insert(small.end(), tail.begin(), tail.end());
                usePool(4);
                const Bytes smallOutput = runFile(small, c.converter).output;
                // The first or the second boundary falls before the sequence, inside it, or just
                // after it. By the second one the output block no longer ends where the input
                // block does.
                for (const std::size_t boundary : {blockSize, 2 * blockSize}) {
                    for (std::size_t before = 0; before <= small.size(); ++before) {
                        const std::size_t ascii = boundary - before - prefix.size();
                        Bytes file = prefix;
                        file.insert(file.end(), ascii, 'A');
                        file.insert(file.end(), small.begin(), small.end());
                        Bytes expected = prefixOutput;
                        expected.insert(expected.end(), ascii, 'A');
                        expected.insert(expected.end(), smallOutput.begin(), smallOutput.end());
                        for (const int blocks : {20, 3}) {
                            SCOPED_TRACE(::testing::Message()
                                         << c.name << " " << sequenceText << " after " << unitText << ", "
                                         << before << " bytes before block boundary " << boundary / blockSize
                                         << ", " << blocks << " blocks");
                            usePool(blocks);
                            EXPECT_TRUE(sameBytes(runFile(file, c.converter).output, expected));
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace xel::testing
