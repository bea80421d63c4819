// JIS and UTF-8 into each other on byte vectors: the escapes and modes of the reader, the
// escapes and 7-bit form of the writer, and every kind of sequence that cannot be converted,
// where the conversion stops or, with /R, is replaced.
#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "driver/run_settings.h"
#include "support/settings_for_tests.h"

namespace xel::testing {
namespace {

using Utf8ConvertersTest = ConverterTest;

TEST_F(Utf8ConvertersTest, JisToUtf8) {
    expectUtf8Conversions(jisToUtf8, {
                                         {"1B 24 42 30 21 24 22 1B 28 42 41", "E4 BA 9C E3 81 82 41"},
                                         {"1B 24 40 30 21 1B 28 4A 5C 7E", "E4 BA 9C 5C 7E"},
                                         {"1B 4B 30 21 1B 48 41", "E4 BA 9C 41"},
                                         {"1B 24 42 30 21 0D 0A 30 21 20 21 21", "E4 BA 9C 0D 0A E4 BA 9C 20 E3 80 80"},
                                         // Half-width katakana: after ESC ( I, and 8-bit.
                                         {"1B 28 49 21 31 5F 0D 0A 1B 28 42 31", "EF BD A1 EF BD B1 EF BE 9F 0D 0A 31"},
                                         {"41 B1 DF", "41 EF BD B1 EF BE 9F"},
                                         // SO and SI are bytes of their own in 8-bit mode.
                                         {"0E 31 0F", "0E 31 0F"},
                                         // Pairs and bytes without a character.
                                         {"1B 24 42 22 2F 30 21", "", "EF BF BD E4 BA 9C"},
                                         {"1B 28 49 60 31", "", "EF BF BD EF BD B1"},
                                         {"41 80 A0 E0", "41", "41 EF BF BD EF BF BD EF BF BD"},
                                         {"1B 24 42 7F 30 21", "", "EF BF BD E4 BA 9C"},
                                         {"1B 24 42 30 80 30 21", "", "EF BF BD E4 BA 9C"},
                                         // A byte that cannot be a second byte is read next.
                                         {"1B 24 42 30 0A 30 21", "", "EF BF BD 0A E4 BA 9C"},
                                         {"1B 24 42 30 1B 28 42 41", "", "EF BF BD 41"},
                                         // An ESC that starts no sequence is one sequence; the bytes after it are text.
                                         {"41 1B 24 41 30", "41", "41 EF BF BD 24 41 30"},
                                         {"1B 28 49 1B 28 41 31", "", "EF BF BD EF BD A8 EF BE 81 EF BD B1"},
                                         {"1B 24 42 1B 24 41 21 21", "", "EF BF BD E3 81 A1 E3 80 80"},
                                         {"1B 41", "", "EF BF BD 41"},
                                         // Cut by the end.
                                         {"1B", "", "EF BF BD"},
                                         {"1B 24", "", "EF BF BD 24"},
                                         {"1B 24 42 30 21 30", "E4 BA 9C", "E4 BA 9C EF BF BD"},
                                     });
}

TEST_F(Utf8ConvertersTest, JisToUtf8In7BitMode) {
    settingsForTests().sevenBit = 1;
    expectUtf8Conversions(jisToUtf8, {
                                         {"0E 31 5F 0F 31", "EF BD B1 EF BE 9F 31"},
                                         {"0E 31 0D 0A 32 0F", "EF BD B1 0D 0A EF BD B2"},
                                         {"0E 60", "", "EF BF BD"},
                                     });
}

TEST_F(Utf8ConvertersTest, Utf8ToJis) {
    expectUtf8Conversions(
        utf8ToJis, {
                       {"E4 BA 9C E3 81 82 41", "1B 24 42 30 21 24 22 1B 28 4A 41"},
                       {"E4 BA 9C", "1B 24 42 30 21 1B 28 4A"},
                       {"EF BD B1 E4 BA 9C C2 A5", "B1 1B 24 42 30 21 1B 28 4A 5C"},
                       {"E3 80 9C E7 BA 8A", "1B 24 42 21 41 79 21 1B 28 4A"},
                       // The output that stops is that of the text before the sequence, its run closed.
                       {"E4 BA 9C F0 9F 98 80 41", "1B 24 42 30 21 1B 28 4A", "1B 24 42 30 21 22 2E 1B 28 4A 41"},
                       {"41 EE 80 80", "41", "41 1B 24 42 22 2E 1B 28 4A"},
                       {"E4 B8 82", "", "1B 24 42 22 2E 1B 28 4A"},
                       {"EF BB BF 41 EF BB BF", "41", "41 1B 24 42 22 2E 1B 28 4A"},
                   });
}

TEST_F(Utf8ConvertersTest, Utf8ToJisIn7BitModeAndOtherEscapes) {
    settingsForTests().sevenBit = 1;
    expectUtf8Conversions(utf8ToJis, {
                                         {"EF BD B1 EF BD B2 41", "0E 31 32 0F 41"},
                                         {"EF BD B1 E4 BA 9C", "0E 31 0F 1B 24 42 30 21 1B 28 4A"},
                                         {"EF BD B1 80", "0E 31 0F", "0E 31 0F 1B 24 42 22 2E 1B 28 4A"},
                                     });
    settingsForTests().sevenBit = 0;
    settingsForTests().jisKanjiIn = escapeWord(0, 'K');
    settingsForTests().jisKanjiOut = escapeWord(0, 'H');
    expectUtf8Conversions(utf8ToJis, {{"E4 BA 9C 41", "1B 4B 30 21 1B 48 41"}});
}

}  // namespace
}  // namespace xel::testing
