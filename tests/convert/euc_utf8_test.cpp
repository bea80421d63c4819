// EUC and UTF-8 into each other on byte vectors: the characters of the code, XEL's escape for
// Shift-JIS leads F0-FC, and every kind of sequence that cannot be converted, where the
// conversion stops (the output is the conversion of the text before it) or, with /R, is replaced.
#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "driver/run_settings.h"

namespace xel::testing {
namespace {

using Utf8ConvertersTest = ConverterTest;

TEST_F(Utf8ConvertersTest, EucToUtf8) {
    expectUtf8Conversions(eucToUtf8,
                          {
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
    expectUtf8Conversions(
        utf8ToEuc, {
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

}  // namespace
}  // namespace xel::testing
