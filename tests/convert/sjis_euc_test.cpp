#include "convert/conversion_harness.h"
#include "convert/converters.h"

namespace xel::testing {
namespace {

using SjisEucTest = ConverterTest;

TEST_F(SjisEucTest, SjisToEucPairsKanaAndMalformedInput) {
    expectConversions(sjisToEuc, {
                                     {"88 9F", "B0 A1"},
                                     {"81 40", "A1 A1"},
                                     {"82 9F", "A4 A1"},
                                     {"82 A0", "A4 A2"},
                                     {"9F FC", "DE FE"},
                                     {"E0 40", "DF A1"},
                                     {"EA A4", "F4 A6"},
                                     // Leads 0xF0-0xFC, rows EUC cannot hold: the IBM extensions as the same character
                                     // in rows 1-94 (their NEC-selected twin, or the row-2 code), everything else as
                                     // 0x8F and the two bytes, which the way back turns into the pair again.
                                     {"FA 40 FA 5C FA 5B FC 4B", "FC F1 F9 A1 A2 E8 FC EE"},
                                     {"F0 40", "8F F0 40"},
                                     {"F0 9F", "8F F0 9F"},
                                     {"F9 FC FC 4C FC FC", "8F F9 FC 8F FC 4C 8F FC FC"},
                                     {"F0 0A", "8F F0 0A"},
                                     {"41 FC", "41 FC"},
                                     {"41 42 0D 0A 43", "41 42 0D 0A 43"},
                                     {"B1 DF", "8E B1 8E DF"},
                                     {"FD FE FF", "8E FD 8E FE 8E FF"},
                                     {"80 A0", "80 A0"},
                                     // A lead byte with a byte that cannot follow it: 0x8F and both bytes.
                                     {"88 0A 41", "8F 88 0A 41"},
                                     {"88 1B 24 42", "8F 88 1B 24 42"},
                                     {"88 7F", "8F 88 7F"},
                                     {"88 FD", "8F 88 FD"},
                                     // A lead byte at the end is written alone.
                                     {"88 88 9F", "AF E8 9F"},
                                     {"41 E0", "41 E0"},
                                 });
}

TEST_F(SjisEucTest, EucToSjisPairsKanaAndMalformedInput) {
    expectConversions(eucToSjis, {
                                     {"A4 A2", "82 A0"},
                                     {"A1 A1", "81 40"},
                                     {"B0 A1", "88 9F"},
                                     {"DE FE", "9F FC"},
                                     {"DF A1", "E0 40"},
                                     {"F4 A6", "EA A4"},
                                     {"FE FE", "EF FC"},
                                     {"41 0D 0A", "41 0D 0A"},
                                     {"8E A1", "A1"},
                                     {"8E 41", "41"},
                                     {"8F A1 A2", "A1 A2"},
                                     {"8F 0A 0A 41", "0A 0A 41"},
                                     // A broken pair goes out unchanged and its second byte is not looked at again.
                                     {"A4 0A 41", "A4 0A 41"},
                                     {"A4 8E A1", "A4 8E A1"},
                                     {"80 A0 FF 90", "80 A0 FF 90"},
                                     // At the end of the input.
                                     {"41 A4", "41 A4"},
                                     {"41 8E", "41"},
                                     {"41 8F", "41"},
                                     {"8F A1", "A1"},
                                 });
}

// Shift-JIS with no IBM extension comes back byte for byte, malformed pairs, kana and leads
// F0-FC included, unless it ends in a lone 0x8E or 0x8F.
TEST_F(SjisEucTest, SjisThroughEucAndBackIsTheIdentity) {
    usePool(20);
    Bytes text;
    std::uint32_t seed = 12345;
    while (text.size() < 200000) {
        seed = seed * 1103515245 + 12345;
        const auto byte = static_cast<std::uint8_t>(seed >> 16);
        if (byte >= 0xFA && byte <= 0xFC) continue;
        text.push_back(byte);
    }
    while (text.back() == 0x8E || text.back() == 0x8F) text.pop_back();

    const FileRun euc = runFile(text, sjisToEuc);
    const FileRun back = runFile(euc.output, eucToSjis);
    EXPECT_EQ(back.output, text);
}

}  // namespace
}  // namespace xel::testing
