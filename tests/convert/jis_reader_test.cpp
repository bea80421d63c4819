#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "driver/run_settings.h"
#include "support/settings_for_tests.h"

namespace xel::testing {
namespace {

using FromJisTest = ConverterTest;

// One input and what each of the three readers writes for it.
struct ReaderCase {
    const char* input;
    const char* toSjis;
    const char* toEuc;
    const char* toJis;
};

void expectReaders(const std::vector<ReaderCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        {
            SCOPED_TRACE("jisToSjis");
            expectConversions(jisToSjis, {{c.input, c.toSjis}});
        }
        {
            SCOPED_TRACE("jisToEuc");
            expectConversions(jisToEuc, {{c.input, c.toEuc}});
        }
        {
            SCOPED_TRACE("jisToJis");
            expectConversions(jisToJis, {{c.input, c.toJis}});
        }
    }
}

TEST_F(FromJisTest, RunsAndEscapesIn8BitMode) {
    expectReaders({
        {"1B 24 42 30 21 21 21 1B 28 4A 41", "88 9F 81 40 41", "B0 A1 A1 A1 41", "1B 24 42 30 21 21 21 1B 28 4A 41"},
        {"1B 4B 30 21 1B 48 41", "88 9F 41", "B0 A1 41", "1B 24 42 30 21 1B 28 4A 41"},
        {"1B 24 40 30 21 1B 28 42 41 1B 24 42 30 21 1B 28 48", "88 9F 41 88 9F", "B0 A1 41 B0 A1",
         "1B 24 42 30 21 1B 28 4A 41 1B 24 42 30 21 1B 28 4A"},
        // ESC ( I: bytes 21h-5Fh are half-width katakana until the next kanji-in or kanji-out,
        // outside a run and inside one, which it ends.
        {"1B 28 49 31 32 41 60 0D 0A", "B1 B2 C1 60 0D 0A", "8E B1 8E B2 8E C1 60 0D 0A", "B1 B2 C1 60 0D 0A"},
        {"1B 24 42 31 32 1B 28 49 31 32 41", "89 51 B1 B2 C1", "B1 B2 8E B1 8E B2 8E C1",
         "1B 24 42 31 32 1B 28 4A B1 B2 C1"},
        {"1B 28 49 31 1B 28 42 31 1B 28 49 21 1B 24 42 30 21", "B1 31 A1 88 9F", "8E B1 31 8E A1 B0 A1",
         "B1 31 A1 1B 24 42 30 21 1B 28 4A"},
        {"1B 24 41 30", "1B 24 41 30", "1B 24 41 30", "1B 24 41 30"},
        // Line ends do not close a run; the end of the input does, where JIS is written.
        {"1B 24 42 30 21 0D 0A 30 21", "88 9F 0D 0A 88 9F", "B0 A1 0D 0A B0 A1", "1B 24 42 30 21 0D 0A 30 21 1B 28 4A"},
        // The input ends after the first byte of a pair.
        {"1B 24 42 30 21 21", "88 9F 21", "B0 A1 21", "1B 24 42 30 21 1B 28 4A 21"},
        // A pair cut by a control byte, and ESC as the second byte of a pair.
        {"1B 24 42 30 0D 41", "30 0D 41", "30 0D 41", "1B 24 42 30 0D 1B 28 4A 41"},
        {"1B 24 42 30 1B 28 4A 41", "30 1B 84 C8 41", "30 1B A8 CA 41", "1B 24 42 30 1B 28 4A 1B 28 4A 41"},
        {"1B 1B 24 42", "1B 1B 24 42", "1B 1B 24 42", "1B 1B 24 42"},
        // Sequences cut by the end of the input.
        {"1B", "1B", "1B", "1B"},
        {"1B 24", "1B 24", "1B 24", "1B 24"},
        {"1B 28", "1B 28", "1B 28", "1B 28"},
        {"1B 24 42 30 21 1B", "88 9F 1B", "B0 A1 1B", "1B 24 42 30 21 1B 1B 28 4A"},
        {"1B B1", "1B B1", "1B 8E B1", "1B B1"},
        {"1B 41", "1B 41", "1B 41", "1B 41"},
        // 8-bit bytes in roman text; SO and SI are ordinary bytes in 8-bit mode, except when
        // JIS is written again.
        {"B1 B2 41", "B1 B2 41", "8E B1 8E B2 41", "B1 B2 41"},
        {"0E 31 32 0F 41", "0E 31 32 0F 41", "0E 31 32 0F 41", "B1 B2 41"},
        // Pair bytes above 0x7E.
        {"1B 24 42 7F 7F", "F0 9F", "FF FF", "1B 24 42 7F 7F 1B 28 4A"},
        // Redundant escapes are dropped when JIS is written again.
        {"1B 24 42 1B 24 42 30 21 1B 28 4A 1B 28 42 41", "88 9F 41", "B0 A1 41", "1B 24 42 30 21 1B 28 4A 41"},
        {"1B 28 42 41", "41", "41", "41"},
    });
}

TEST_F(FromJisTest, ShiftedSectionsIn7BitMode) {
    settingsForTests().sevenBit = 1;
    expectReaders({
        {"0E 31 32 0F 41", "B1 B2 41", "8E B1 8E B2 41", "0E 31 32 0F 41"},
        {"0E 31 0D 0A 0F", "B1 8D 8A", "8E B1 8E 8D 8E 8A", "0E 31 0D 0A 0F"},
        {"B1 B2 41", "B1 B2 41", "8E B1 8E B2 41", "0E 31 32 0F 41"},
        {"0E 31 1B 24 42 30 21", "B1 88 9F", "8E B1 B0 A1", "0E 31 0F 1B 24 42 30 21 1B 28 4A"},
        // Kana after ESC ( I, written as SO sections when JIS is written again.
        {"1B 28 49 31 32 1B 28 42 41", "B1 B2 41", "8E B1 8E B2 41", "0E 31 32 0F 41"},
        // An SO section still open at the end is closed when JIS is written again.
        {"0E 31 32", "B1 B2", "8E B1 8E B2", "0E 31 32 0F"},
        // Inside a run SO is a control byte; the shift of the roman text applies to controls.
        {"1B 24 42 30 21 0E 30 21", "88 9F 0E 88 9F", "B0 A1 0E B0 A1", "1B 24 42 30 21 0E 30 21 1B 28 4A"},
        {"0E 1B 24 42 0D 30 21", "0D 88 9F", "0D B0 A1", "1B 24 42 0E 0D 30 21 1B 28 4A 0F"},
        // The pending byte of a run, and the SI after it.
        {"0E 1B 24 42 0D 30", "0D 30", "0D 30", "1B 24 42 0E 0D 1B 28 4A 30 0F"},
    });
}

TEST_F(FromJisTest, JisToJisWritesTheChosenEscapes) {
    settingsForTests().jisKanjiIn = escapeWord(0, 'K');
    settingsForTests().jisKanjiOut = escapeWord(0, 'H');
    expectConversions(jisToJis, {
                                    {"1B 24 42 30 21 21 21 1B 28 4A 41", "1B 4B 30 21 21 21 1B 48 41"},
                                    {"1B 24 40 30 21", "1B 4B 30 21 1B 48"},
                                });
}

}  // namespace
}  // namespace xel::testing
