// Shift-JIS and UTF-16 into each other on byte vectors: the mark written first and left out of
// the input, surrogates, the sequences that cannot be converted; and the JIS forms of the six
// characters (/JF) for every decoder into Unicode.
#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "driver/run_settings.h"
#include "support/settings_for_tests.h"

namespace xel::testing {
namespace {

using Utf16ConvertersTest = ConverterTest;

TEST_F(Utf16ConvertersTest, SjisToUtf16) {
    expectUtf8Conversions(sjisToUtf16le, {
                                             {"41 0D 0A", "FF FE 41 00 0D 00 0A 00"},
                                             {"88 9F 82 A0 B1", "FF FE 9C 4E 42 30 71 FF"},
                                             {"81 60 F0 40 80", "FF FE 5E FF 00 E0 80 00"},
                                             {"41 81 0A", "FF FE 41 00", "FF FE 41 00 FD FF 0A 00"},
                                             {"88", "FF FE", "FF FE FD FF"},
                                         });
    expectUtf8Conversions(sjisToUtf16be, {
                                             {"41 88 9F", "FE FF 00 41 4E 9C"},
                                             {"A0", "FE FF", "FE FF FF FD"},
                                         });
}

TEST_F(Utf16ConvertersTest, Utf16ToSjis) {
    expectUtf8Conversions(utf16leToSjis, {
                                             // The mark at the start is no character; one later is.
                                             {"FF FE 41 00 9C 4E 42 30", "41 88 9F 82 A0"},
                                             {"9C 4E FF FE", "88 9F", "88 9F 81 AC"},
                                             {"1C 30 5E FF 71 FF A5 00 3E 20", "81 60 81 60 B1 5C 7E"},
                                             {"00 E0 57 E7", "F0 40 F9 FC"},
                                             // A pair Shift-JIS lacks, an unpaired surrogate either way, an odd byte.
                                             {"41 00 3D D8 00 DE 42 00", "41", "41 81 AC 42"},
                                             {"3D D8 41 00", "", "81 AC 41"},
                                             {"00 DE 3D D8", "", "81 AC 81 AC"},
                                             {"41 00 42", "41", "41 81 AC"},
                                             {"E9 00", "", "81 AC"},
                                         });
    expectUtf8Conversions(utf16beToSjis, {
                                             {"FE FF 00 41 4E 9C", "41 88 9F"},
                                             {"FF FE 00 41", "", "81 AC 41"},
                                         });
}

// /JF: the six characters in their JIS forms, into UTF-8 and UTF-16 from every legacy code; the
// dash of row 1 is U+2015 either way. Without it the Microsoft forms of the tables stay.
TEST_F(Utf16ConvertersTest, JisFormsOfTheSixCharacters) {
    const char* const sjis = "81 60 81 61 81 7C 81 91 81 92 81 CA 81 5C";
    const char* const euc = "A1 C1 A1 C2 A1 DD A1 F1 A1 F2 A2 CC A1 BD";
    const char* const jis = "1B 24 42 21 41 21 42 21 5D 21 71 21 72 22 4C 21 3D 1B 28 42";
    const char* const jisForms16 = "FF FE 1C 30 16 20 12 22 A2 00 A3 00 AC 00 15 20";
    const char* const microsoftForms16 = "FF FE 5E FF 25 22 0D FF E0 FF E1 FF E2 FF 15 20";
    const char* const jisForms8 = "E3 80 9C E2 80 96 E2 88 92 C2 A2 C2 A3 C2 AC E2 80 95";
    struct Case {
        Converter converter;
        const char* input;
        const char* withForms;
        const char* without;
    };
    const Case cases[] = {
        {sjisToUtf16le, sjis, jisForms16, microsoftForms16},
        {eucToUtf16le, euc, jisForms16, microsoftForms16},
        {jisToUtf16le, jis, jisForms16, microsoftForms16},
        {sjisToUtf8, sjis, jisForms8, "EF BD 9E E2 88 A5 EF BC 8D EF BF A0 EF BF A1 EF BF A2 E2 80 95"},
        {eucToUtf8, euc, jisForms8, nullptr},
        {jisToUtf8, jis, jisForms8, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        settingsForTests().jisForms = 1;
        EXPECT_EQ(toHex(runFile(hex(c.input), c.converter).output), toHex(hex(c.withForms)));
        settingsForTests().jisForms = 0;
        if (c.without != nullptr) {
            EXPECT_EQ(toHex(runFile(hex(c.input), c.converter).output), toHex(hex(c.without)));
        }
    }
    // Both forms of each go to the same code.
    EXPECT_EQ(toHex(runFile(hex(jisForms16), utf16leToSjis).output),
              toHex(runFile(hex(microsoftForms16), utf16leToSjis).output));
}

}  // namespace
}  // namespace xel::testing
