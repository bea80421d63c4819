// The conversions to and from UTF-8 on byte vectors: the characters of each code, the choices
// among duplicates, XEL's escape for Shift-JIS leads F0-FC in EUC, and every kind of sequence
// that cannot be converted, where the conversion stops (the output is the conversion of the text
// before it) or, with /R, is replaced.
#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "driver/run_settings.h"

namespace xel::testing {
namespace {

using Utf8ConvertersTest = ConverterTest;

TEST_F(Utf8ConvertersTest, SjisToUtf8) {
    expectUtf8Conversions(sjisToUtf8, {
        {"41 0D 0A 5C 7E", "41 0D 0A 5C 7E"},
        {"88 9F 82 A0 81 40", "E4 BA 9C E3 81 82 E3 80 80"},
        {"81 5F 81 60", "EF BC BC EF BD 9E"},
        {"A1 B1 DF", "EF BD A1 EF BD B1 EF BE 9F"},
        {"80", "C2 80"},
        // NEC row 13, the NEC-selected IBM extensions, the IBM extensions, the user-defined area.
        {"87 40 87 54", "E2 91 A0 E2 85 A0"},
        {"ED 40 FA 5C FA 40 FC 4B", "E7 BA 8A E7 BA 8A E2 85 B0 E9 BB 91"},
        {"F0 40 F9 FC", "EE 80 80 EE 9D 97"},
        // A pair without a character is one sequence; a second byte below 80h stands for itself.
        {"41 81 0A 42", "41", "41 EF BF BD 0A 42"},
        {"85 40", "", "EF BF BD 40"},
        {"81 B5 41", "", "EF BF BD 41"},
        {"FA FD", "", "EF BF BD"},
        {"FC 4C FC FC", "", "EF BF BD 4C EF BF BD"},
        {"88 88 9F", "", "EF BF BD EF BF BD"},
        {"41 A0 FD FE FF", "41", "41 EF BF BD EF BF BD EF BF BD EF BF BD"},
        // A lead byte at the end.
        {"88 9F 88", "E4 BA 9C", "E4 BA 9C EF BF BD"},
    });
}

TEST_F(Utf8ConvertersTest, Utf8ToSjis) {
    expectUtf8Conversions(utf8ToSjis, {
        {"41 0A E4 BA 9C E3 81 82 E3 80 80", "41 0A 88 9F 82 A0 81 40"},
        {"EF BD A1 EF BD B1 EF BE 9F C2 80", "A1 B1 DF 80"},
        {"C2 A5 E2 80 BE 5C 7E", "5C 7E 5C 7E"},
        // Both members of each pair that the Microsoft and the JIS mappings disagree on.
        {"E3 80 9C EF BD 9E", "81 60 81 60"},
        {"E2 80 96 E2 88 A5", "81 61 81 61"},
        {"E2 88 92 EF BC 8D", "81 7C 81 7C"},
        {"C2 A2 EF BF A0 C2 A3 EF BF A1 C2 AC EF BF A2", "81 91 81 91 81 92 81 92 81 CA 81 CA"},
        {"E2 80 94 E2 80 95", "81 5C 81 5C"},
        // Among duplicates the first pointer, past the NEC-selected IBM extensions.
        {"E2 91 A0 E2 85 A0 E2 88 B5", "87 40 87 54 81 E6"},
        {"E7 BA 8A E2 85 B0 E9 BB 91", "FA 5C FA 40 FC 4B"},
        {"EE 80 80 EE 9D 97", "F0 40 F9 FC"},
        // A byte order mark at the start is left out; anywhere else it has no code.
        {"EF BB BF 41", "41"},
        {"EF BB BF", ""},
        {"41 EF BB BF", "41", "41 81 AC"},
        // Code points without a code.
        {"41 EE 9D 98 42", "41", "41 81 AC 42"},
        {"C3 A9", "", "81 AC"},
        {"E4 B8 82", "", "81 AC"},
        {"F0 9F 98 80 41", "", "81 AC 41"},
        // Invalid UTF-8: one sequence for each maximal invalid part.
        {"E3 81 41", "", "81 AC 41"},
        {"41 E3 81", "41", "41 81 AC"},
        {"C0 AF", "", "81 AC 81 AC"},
        {"E0 80 80", "", "81 AC 81 AC 81 AC"},
        {"ED A0 80", "", "81 AC 81 AC 81 AC"},
        {"F4 90 80 80", "", "81 AC 81 AC 81 AC 81 AC"},
        {"F0 90 80 E3 81 82", "", "81 AC 82 A0"},
        {"80 BF F8 FF", "", "81 AC 81 AC 81 AC 81 AC"},
    });
}

TEST_F(Utf8ConvertersTest, EucToUtf8) {
    expectUtf8Conversions(eucToUtf8, {
        {"41 B0 A1 A4 A2 A1 A1", "41 E4 BA 9C E3 81 82 E3 80 80"},
        {"8E A1 8E B1 8E DF", "EF BD A1 EF BD B1 EF BE 9F"},
        {"AD A1 F9 A1", "E2 91 A0 E7 BA 8A"},
        // 8F and two bytes: JIS X 0212.
        {"8F B0 A1 8F AB B1 8F A2 B7", "E4 B8 82 C3 A9 EF BD 9E"},
        // 8F and a Shift-JIS pair with a lead byte F0-FC.
        {"8F F0 40 8F F9 FC 8F F0 A1", "EE 80 80 EE 9D 97 EE 81 A0"},
        {"8F FA 40 8F FC 4B", "E2 85 B0 E9 BB 91"},
        {"8F FC FC", "", "EF BF BD"},
        {"8F FC 50", "", "EF BF BD 50"},
        {"8F FC FD", "", "EF BF BD"},
        // Sequences without a character; a byte below 80h that ends one stands for itself.
        {"41 A9 A1 42", "41", "41 EF BF BD 42"},
        {"A1 41", "", "EF BF BD 41"},
        {"A1 8E B1", "", "EF BF BD EF BF BD"},
        {"8E 41 8E E0 8E A0", "", "EF BF BD 41 EF BF BD EF BF BD"},
        {"8F 41 8F A1 41 8F 8E B1", "", "EF BF BD 41 EF BF BD 41 EF BF BD EF BF BD"},
        {"8F A1 A1", "", "EF BF BD"},
        {"80 A0 FF", "", "EF BF BD EF BF BD EF BF BD"},
        // Cut by the end.
        {"41 B0", "41", "41 EF BF BD"},
        {"8E", "", "EF BF BD"},
        {"8F B0", "", "EF BF BD"},
        {"8F F0 40 8F", "EE 80 80", "EE 80 80 EF BF BD"},
    });
}

TEST_F(Utf8ConvertersTest, Utf8ToEuc) {
    expectUtf8Conversions(utf8ToEuc, {
        {"41 E4 BA 9C E3 81 82 E3 80 80", "41 B0 A1 A4 A2 A1 A1"},
        {"EF BD A1 EF BE 9F", "8E A1 8E DF"},
        {"C2 A5 E2 80 BE", "5C 7E"},
        {"E3 80 9C EF BD 9E C2 AC EF BF A2", "A1 C1 A1 C1 A2 CC A2 CC"},
        // The first pointer of all: NEC row 13, and the NEC-selected rows for the IBM extensions.
        {"E2 91 A0 E2 85 A0 E7 BA 8A E2 85 B0 E2 88 B5", "AD A1 AD B5 F9 A1 FC F1 A2 E8"},
        // JIS X 0212 for what JIS X 0208 lacks; the user-defined area as 8F and its Shift-JIS pair.
        {"E4 B8 82 C3 A9", "8F B0 A1 8F AB B1"},
        {"EE 80 80 EE 9D 97", "8F F0 40 8F F9 FC"},
        {"EF BB BF E4 BA 9C", "B0 A1"},
        {"30 C2 80", "30", "30 A2 AE"},
        {"E4 BA 9C F0 9F 98 80", "B0 A1", "B0 A1 A2 AE"},
        {"E3 81 E3 81 82", "", "A2 AE A4 A2"},
    });
}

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
    runSettings.sevenBit = 1;
    expectUtf8Conversions(jisToUtf8, {
        {"0E 31 5F 0F 31", "EF BD B1 EF BE 9F 31"},
        {"0E 31 0D 0A 32 0F", "EF BD B1 0D 0A EF BD B2"},
        {"0E 60", "", "EF BF BD"},
    });
}

TEST_F(Utf8ConvertersTest, Utf8ToJis) {
    expectUtf8Conversions(utf8ToJis, {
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
    runSettings.sevenBit = 1;
    expectUtf8Conversions(utf8ToJis, {
        {"EF BD B1 EF BD B2 41", "0E 31 32 0F 41"},
        {"EF BD B1 E4 BA 9C", "0E 31 0F 1B 24 42 30 21 1B 28 4A"},
        {"EF BD B1 80", "0E 31 0F", "0E 31 0F 1B 24 42 22 2E 1B 28 4A"},
    });
    runSettings.sevenBit = 0;
    runSettings.jisKanjiIn = escapeWord(0, 'K');
    runSettings.jisKanjiOut = escapeWord(0, 'H');
    expectUtf8Conversions(utf8ToJis, {{"E4 BA 9C 41", "1B 4B 30 21 1B 48 41"}});
}

// UTF-8 into UTF-8 keeps every byte, a byte order mark and invalid sequences included.
TEST_F(Utf8ConvertersTest, Utf8ToUtf8KeepsEveryByte) {
    expectUtf8Conversions(utf8ToUtf8, {{"EF BB BF E4 BA 9C 0D 0A C0 FF", "EF BB BF E4 BA 9C 0D 0A C0 FF"}});
}

}  // namespace
}  // namespace xel::testing
