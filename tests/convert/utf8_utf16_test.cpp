// UTF-8 and UTF-16 into each other, UTF-16 into the other byte order, and UTF-8 behind the mark
// of /WB, on byte vectors: the marks, every length of sequence, surrogate pairs, and what cannot
// be converted.
#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/cut_characters.h"
#include "driver/run_settings.h"

namespace xel::testing {
namespace {

using UnicodeFormsTest = ConverterTest;

TEST_F(UnicodeFormsTest, Utf8ToUtf16) {
    expectUtf8Conversions(utf8ToUtf16le,
                          {
                              {"EF BB BF 41 C3 A9 E4 BA 9C F0 9F 98 80", "FF FE 41 00 E9 00 9C 4E 3D D8 00 DE"},
                              {"41 EF BB BF", "FF FE 41 00 FF FE"},
                              {"41 C0 AF 42", "FF FE 41 00", "FF FE 41 00 FD FF FD FF 42 00"},
                              {"ED A0 80", "FF FE", "FF FE FD FF FD FF FD FF"},
                              {"E4 BA", "FF FE", "FF FE FD FF"},
                          });
    expectUtf8Conversions(utf8ToUtf16be, {{"41 F0 9F 98 80", "FE FF 00 41 D8 3D DE 00"}});
}

TEST_F(UnicodeFormsTest, Utf16ToUtf8) {
    expectUtf8Conversions(utf16leToUtf8, {
                                             {"FF FE 41 00 E9 00 9C 4E 3D D8 00 DE", "41 C3 A9 E4 BA 9C F0 9F 98 80"},
                                             {"FF FE FF FE", "EF BB BF"},
                                             {"41 00 3D D8", "41", "41 EF BF BD"},
                                             {"00 DC 00 DC", "", "EF BF BD EF BF BD"},
                                             {"3D D8 3D D8 00 DE", "", "EF BF BD F0 9F 98 80"},
                                             {"41", "", "EF BF BD"},
                                         });
    expectUtf8Conversions(utf16beToUtf8, {{"FE FF 00 41 D8 3D DE 00", "41 F0 9F 98 80"}});
}

TEST_F(UnicodeFormsTest, Utf16IntoUtf16) {
    expectUtf8Conversions(utf16leToUtf16be, {
                                                {"FF FE 41 00 3D D8 00 DE", "FE FF 00 41 D8 3D DE 00"},
                                                {"41 00 00 DC", "FE FF 00 41", "FE FF 00 41 FF FD"},
                                                {"41 00 42", "FE FF 00 41", "FE FF 00 41 FF FD"},
                                            });
    expectUtf8Conversions(utf16beToUtf16le, {{"FE FF 4E 9C", "FF FE 9C 4E"}});
    // A text without its mark gets one.
    expectUtf8Conversions(utf16leToUtf16le, {{"41 00 9C 4E", "FF FE 41 00 9C 4E"}});
    expectUtf8Conversions(utf16beToUtf16be, {{"00 41", "FE FF 00 41"}});
}

TEST_F(UnicodeFormsTest, Utf8BehindTheMarkOfWB) {
    runSettings.utf8ByteOrderMark = 1;
    // Every byte as it is, invalid ones too.
    expectUtf8Conversions(utf8ToMarkedUtf8, {{"41 C0 E4 BA 9C", "EF BB BF 41 C0 E4 BA 9C"}});
    expectUtf8Conversions(sjisToUtf8, {{"88 9F", "EF BB BF E4 BA 9C"}});
    expectUtf8Conversions(utf16leToUtf8, {{"FF FE 9C 4E", "EF BB BF E4 BA 9C"}});
    runSettings.utf8ByteOrderMark = 0;
    expectUtf8Conversions(sjisToUtf8, {{"88 9F", "E4 BA 9C"}});
}

// What stream mode holds back of a piece of UTF-16 for the next: an odd last byte, a high
// surrogate whose low one has not come, or both; of UTF-8, a sequence its lead has opened.
TEST_F(UnicodeFormsTest, CutUnitsAtTheEndOfAPiece) {
    struct Case {
        std::uint8_t code;
        const char* piece;
        std::uint32_t held;
    };
    const Case cases[] = {
        {codeUtf16Little, "41 00 42 00", 0},
        {codeUtf16Little, "41 00 42", 1},
        {codeUtf16Little, "41 00 3D D8", 2},
        {codeUtf16Little, "3D D8 00", 3},
        {codeUtf16Big, "00 41 D8 3D", 2},
        {codeUtf16Big, "D8 3D DE 00", 0},
        {codeUtf16Big, "00 DC", 0},
        {codeUtf16Little, "", 0},
        {codeUtf16Little, "3D", 1},
        // UTF-8 at the narrowed ranges after E0, ED, F0 and F4: a byte out of range ends the
        // sequence, and the piece then ends on a character's end.
        {codeUtf8, "41 E0 A0", 2},
        {codeUtf8, "41 E0 9F", 0},
        {codeUtf8, "ED 9F", 2},
        {codeUtf8, "ED A0", 0},
        {codeUtf8, "F0 90 80", 3},
        {codeUtf8, "F0 8F", 0},
        {codeUtf8, "F4 8F BF", 3},
        {codeUtf8, "F4 90", 0},
        {codeUtf8, "C1", 0},
        {codeUtf8, "C2", 1},
        {codeUtf8, "E4 BA 9C", 0},
    };
    for (const Case& c : cases) {
        const Bytes piece = hex(c.piece);
        EXPECT_EQ(cutCharacterLength(c.code, piece.data(), static_cast<std::uint32_t>(piece.size())), c.held)
            << c.piece;
    }
}

}  // namespace
}  // namespace xel::testing
