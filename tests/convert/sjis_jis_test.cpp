/*
 * Runs short byte vectors through the converters into JIS and compares the bytes written with
 * those expected. The options are fields of the test settings, not arguments of the converter, so
 * a test that needs one sets it before it calls expectConversions. The first two tests cover
 * Shift-JIS input in 8-bit and 7-bit mode; the last repeats one character from Shift-JIS and EUC
 * under each pair of escape sequences.
 */
#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "driver/run_settings.h"
#include "support/settings_for_tests.h"

namespace xel::testing {
namespace {

using ToJisTest = ConverterTest;

TEST_F(ToJisTest, SjisToJisRunsAndSingleBytesIn8BitMode) {
    // Adjacent pairs share one escape in and one out. 88 is the eighth lead byte from 81, each
    // lead spans two rows and 9F starts the second, so 88 9F is row 16, cell 1; adding 20h to both
    // gives 30 21.
    expectConversions(sjisToJis, {
                                     {"88 9F 41", "1B 24 42 30 21 1B 28 4A 41"},
                                     {"88 9F 88 9F 41", "1B 24 42 30 21 30 21 1B 28 4A 41"},
                                     {"88 9F", "1B 24 42 30 21 1B 28 4A"},
                                     {"88 9F 0D 0A", "1B 24 42 30 21 1B 28 4A 0D 0A"},
                                     {"81 40", "1B 24 42 21 21 1B 28 4A"},
                                     {"B1 88 9F", "B1 1B 24 42 30 21 1B 28 4A"},
                                     {"80 A0 FD FE FF", "80 A0 FD FE FF"},
                                     // An ESC in the input is an ordinary byte.
                                     {"1B 24 42 41", "1B 24 42 41"},
                                     // A lead byte at the end goes out unchanged after the run is closed.
                                     {"88 9F 88", "1B 24 42 30 21 1B 28 4A 88"},
                                     {"41 88", "41 88"},
                                     // Whatever follows a lead byte is its second byte.
                                     {"81 0A", "1B 24 42 22 8D 1B 28 4A"},
                                 });
}

TEST_F(ToJisTest, SjisToJisIn7BitMode) {
    settingsForTests().sevenBit = 1;
    // Single bytes from 80h lose their top bit between 0E and 0F, so B1 becomes 31. The two kinds
    // of run never nest: 0F comes before a kanji escape, and the kanji run closes before 0E.
    expectConversions(sjisToJis, {
                                     {"B1 B2 41", "0E 31 32 0F 41"},
                                     {"B1 B2", "0E 31 32 0F"},
                                     {"B1 88 9F", "0E 31 0F 1B 24 42 30 21 1B 28 4A"},
                                     {"88 9F B1 41", "1B 24 42 30 21 1B 28 4A 0E 31 0F 41"},
                                     {"80 A0 FD FE FF", "0E 00 20 7D 7E 7F 0F"},
                                     // The pending lead byte is neither masked nor shifted.
                                     {"B1 88", "0E 31 88 0F"},
                                     // Pair bytes from the arithmetic of malformed input stay 8-bit.
                                     {"81 0A", "1B 24 42 22 8D 1B 28 4A"},
                                 });
}

TEST_F(ToJisTest, EscapeSequencesFollowTheOption) {
    struct Variant {
        // Only labels a failure; the two words below are what the converter gets.
        const char* option;
        // A zero high byte gives a two-byte sequence, such as 1B 4B, instead of three bytes.
        std::uint16_t kanjiIn;
        std::uint16_t kanjiOut;
        const char* expected;
    };
    const Variant variants[] = {
        {"/J", escapeWord('$', 'B'), escapeWord('(', 'J'), "1B 24 42 30 21 1B 28 4A 41"},
        {"/OJ", escapeWord('$', '@'), escapeWord('(', 'J'), "1B 24 40 30 21 1B 28 4A 41"},
        {"/BJ", escapeWord('$', 'B'), escapeWord('(', 'B'), "1B 24 42 30 21 1B 28 42 41"},
        {"/NJ", escapeWord(0, 'K'), escapeWord(0, 'H'), "1B 4B 30 21 1B 48 41"},
    };
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.option);
        settingsForTests().jisKanjiIn = variant.kanjiIn;
        settingsForTests().jisKanjiOut = variant.kanjiOut;
        expectConversions(sjisToJis, {{"88 9F 41", variant.expected}});
        // B0 A1 is the same character as 88 9F: less 80h each, its bytes are 30 21.
        expectConversions(eucToJis, {{"B0 A1 41", variant.expected}});
    }
}

}  // namespace
}  // namespace xel::testing
