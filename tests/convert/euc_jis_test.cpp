/*
 * Runs eucToJis on byte vectors and compares each result with the exact JIS bytes expected. The
 * first test covers 8-bit output; the second switches sevenBit on before converting, so half-width
 * kana come out as SO/SI sections instead of single high bytes.
 */
#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "driver/run_settings.h"
#include "support/settings_for_tests.h"

namespace xel::testing {
namespace {

using ToJisTest = ConverterTest;

// Pairs lose their high bits inside one shared run: B0 A1 becomes 30 21 between the escapes. 8E is
// dropped, and the byte after it ends up outside the run.
TEST_F(ToJisTest, EucToJisPairsSingleShiftsAndDanglingBytes) {
    expectConversions(eucToJis, {
                                    {"B0 A1 41", "1B 24 42 30 21 1B 28 4A 41"},
                                    {"B0 A1 A1 A1", "1B 24 42 30 21 21 21 1B 28 4A"},
                                    {"8E B1 41", "B1 41"},
                                    {"8E 41", "41"},
                                    {"8F A2 AF 41", "1B 24 42 A2 AF 1B 28 4A 41"},
                                    // Dangling prefixes at the end are dropped.
                                    {"41 8E", "41"},
                                    {"B0 A1 8F A2", "1B 24 42 30 21 1B 28 4A"},
                                    {"41 8F", "41"},
                                    // The second byte of a pair is not tested.
                                    {"B0 0A", "1B 24 42 30 0A 1B 28 4A"},
                                    {"B0", "B0"},
                                    {"B0 A1 B0", "1B 24 42 30 21 1B 28 4A B0"},
                                    {"80 A0 FF", "80 A0 FF"},
                                });
}

TEST_F(ToJisTest, EucToJisIn7BitMode) {
    settingsForTests().sevenBit = 1;
    // A high byte outside a pair is written as its low seven bits, B1 as 31 and FF as 7F. SI
    // closes the section before kanji-in, while a lead byte cut by the end stays B0 ahead of the
    // SI.
    expectConversions(eucToJis, {
                                    {"8E B1 41", "0E 31 0F 41"},
                                    {"8E B1 8E B2", "0E 31 32 0F"},
                                    {"FF", "0E 7F 0F"},
                                    {"8E B1 B0 A1", "0E 31 0F 1B 24 42 30 21 1B 28 4A"},
                                    // SS3 pairs keep their high bits, in 7-bit mode too.
                                    {"8F A2 AF 41", "1B 24 42 A2 AF 1B 28 4A 41"},
                                    {"8E B1 B0", "0E 31 B0 0F"},
                                });
}

}  // namespace
}  // namespace xel::testing
