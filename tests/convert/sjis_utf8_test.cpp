// Shift-JIS and UTF-8 into each other on byte vectors: the characters of the code, the choices
// among duplicates, and every kind of sequence that cannot be converted, where the conversion
// stops (the output is the conversion of the text before it) or, with /R, is replaced.
#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "driver/run_settings.h"

namespace xel::testing {
namespace {

using Utf8ConvertersTest = ConverterTest;

TEST_F(Utf8ConvertersTest, SjisToUtf8) {
    expectUtf8Conversions(sjisToUtf8,
                          {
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
    expectUtf8Conversions(utf8ToSjis,
                          {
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

}  // namespace
}  // namespace xel::testing
