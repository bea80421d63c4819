// EUC and JIS into UTF-16 and back on byte vectors: the same tables as into UTF-8 (JIS X 0212,
// the Shift-JIS escape of EUC, half-width kana, the JIS escapes), written as units.
#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "driver/run_settings.h"
#include "support/settings_for_tests.h"

namespace xel::testing {
namespace {

using Utf16LegacyTest = ConverterTest;

TEST_F(Utf16LegacyTest, EucIntoUtf16AndBack) {
    expectUtf8Conversions(eucToUtf16le, {
                                            {"41 B0 A1 8E B1 8F B0 A1 8F F0 40", "FF FE 41 00 9C 4E 71 FF 02 4E 00 E0"},
                                            {"B0 41", "FF FE", "FF FE FD FF 41 00"},
                                        });
    expectUtf8Conversions(utf16beToEuc, {
                                            {"FE FF 00 41 4E 9C FF 71 4E 02 E0 00", "41 B0 A1 8E B1 8F B0 A1 8F F0 40"},
                                            {"00 E9 0E 01 D8 3D", "8F AB B1", "8F AB B1 A2 AE A2 AE"},
                                        });
}

TEST_F(Utf16LegacyTest, JisIntoUtf16AndBack) {
    expectUtf8Conversions(jisToUtf16be,
                          {
                              {"41 1B 24 42 30 21 1B 28 49 31 1B 28 42 0A", "FE FF 00 41 4E 9C FF 71 00 0A"},
                              {"1B 24 42 30", "FE FF", "FE FF FF FD"},
                          });
    expectUtf8Conversions(utf16leToJis, {
                                            {"FF FE 41 00 9C 4E 42 30 0A 00", "41 1B 24 42 30 21 24 22 1B 28 4A 0A"},
                                            {"9C 4E 02 4E", "1B 24 42 30 21 1B 28 4A", "1B 24 42 30 21 22 2E 1B 28 4A"},
                                        });
    settingsForTests().sevenBit = 1;
    expectUtf8Conversions(utf16leToJis, {{"71 FF 41 00", "0E 31 0F 41"}});
}

}  // namespace
}  // namespace xel::testing
