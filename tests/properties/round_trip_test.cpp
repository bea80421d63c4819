// Round trips through the converters on generated text: what one converter writes, the
// converter of the opposite direction turns back byte for byte, for every escape variant and in
// 7-bit and 8-bit form. Texts run up to three blocks, so characters cross block boundaries.
#include <gtest/gtest.h>

#include <initializer_list>

#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "detect/byte_classes.h"
#include "driver/run_settings.h"
#include "properties/generated_text.h"
#include "support/settings_for_tests.h"

namespace xel::testing {
namespace {

Bytes convert(const Bytes& input, Converter converter) { return runFile(input, converter).output; }

struct JisVariant {
    const char* option;
    std::uint16_t kanjiIn;
    std::uint16_t kanjiOut;
};

constexpr JisVariant jisVariants[] = {
    {"/J", escapeWord('$', 'B'), escapeWord('(', 'J')},
    {"/OJ", escapeWord('$', '@'), escapeWord('(', 'J')},
    {"/BJ", escapeWord('$', 'B'), escapeWord('(', 'B')},
    {"/NJ", escapeWord(0, 'K'), escapeWord(0, 'H')},
};

void useJis(const JisVariant& variant, bool sevenBit) {
    settingsForTests().jisKanjiIn = variant.kanjiIn;
    settingsForTests().jisKanjiOut = variant.kanjiOut;
    settingsForTests().sevenBit = sevenBit ? 1 : 0;
}

bool isSevenBit(const Bytes& bytes) {
    for (const auto b : bytes) {
        if (b >= 0x80) return false;
    }
    return true;
}

using RoundTripTest = ConverterTest;

TEST_F(RoundTripTest, SjisThroughEucComesBackUnchanged) {
    for (const std::size_t size : textSizes) {
        TextGenerator generator(static_cast<std::uint32_t>(size));
        const Bytes sjis = generator.sjisWithoutHighLeads(size);
        SCOPED_TRACE(size);
        EXPECT_TRUE(sameBytes(convert(convert(sjis, sjisToEuc), eucToSjis), sjis));
    }
}

// A lead byte left alone at the very end goes to EUC as it is; on the way back a lone 8Eh or
// 8Fh at the end is a dangling EUC prefix and is dropped, every other lead byte comes back.
TEST_F(RoundTripTest, LoneLeadByteAtTheEnd) {
    TextGenerator generator(7);
    const Bytes text = generator.sjisWithoutHighLeads(40000);
    for (const std::uint8_t lead : std::initializer_list<std::uint8_t>{0x81, 0x88, 0x8D, 0x90, 0x9F, 0xE0, 0xEF}) {
        Bytes sjis = text;
        sjis.push_back(lead);
        SCOPED_TRACE(static_cast<int>(lead));
        EXPECT_TRUE(sameBytes(convert(convert(sjis, sjisToEuc), eucToSjis), sjis));
    }
    for (const std::uint8_t prefix : std::initializer_list<std::uint8_t>{0x8E, 0x8F}) {
        Bytes sjis = text;
        sjis.push_back(prefix);
        SCOPED_TRACE(static_cast<int>(prefix));
        EXPECT_TRUE(sameBytes(convert(convert(sjis, sjisToEuc), eucToSjis), text));
    }
}

TEST_F(RoundTripTest, EucAndSjisThroughJisComeBackUnchanged) {
    for (const JisVariant& variant : jisVariants) {
        for (const bool sevenBit : {false, true}) {
            useJis(variant, sevenBit);
            for (const std::size_t size : textSizes) {
                SCOPED_TRACE(::testing::Message() << variant.option << (sevenBit ? " /7 " : " /8 ") << size);
                TextGenerator generator(static_cast<std::uint32_t>(size * 3 + sevenBit));
                const Bytes euc = generator.validEuc(size);
                const Bytes jisFromEuc = convert(euc, eucToJis);
                EXPECT_TRUE(sameBytes(convert(jisFromEuc, jisToEuc), euc));

                const Bytes sjis = generator.validSjis(size);
                const Bytes jisFromSjis = convert(sjis, sjisToJis);
                EXPECT_TRUE(sameBytes(convert(jisFromSjis, jisToSjis), sjis));

                // 7-bit JIS holds no byte from 80h up, half-width katakana included.
                if (sevenBit) {
                    EXPECT_TRUE(isSevenBit(jisFromEuc));
                    EXPECT_TRUE(isSevenBit(jisFromSjis));
                }
                // Both writers give the same JIS for the same characters, and JIS written with
                // the chosen escapes is already what jisToJis writes.
                EXPECT_TRUE(sameBytes(convert(convert(sjis, sjisToEuc), eucToJis), jisFromSjis));
                EXPECT_TRUE(sameBytes(convert(jisFromEuc, jisToJis), jisFromEuc));
            }
        }
    }
}

// Whichever escape variant and form the JIS was written in, it reads back as the same text.
TEST_F(RoundTripTest, JisRewrittenInAnotherVariantReadsTheSame) {
    TextGenerator generator(11);
    const Bytes euc = generator.validEuc(70000);
    for (const JisVariant& from : jisVariants) {
        for (const JisVariant& to : jisVariants) {
            for (const bool sevenBit : {false, true}) {
                SCOPED_TRACE(::testing::Message() << from.option << " to " << to.option << (sevenBit ? " /7" : " /8"));
                useJis(from, sevenBit);
                const Bytes written = convert(euc, eucToJis);
                useJis(to, !sevenBit);
                const Bytes rewritten = convert(written, jisToJis);
                EXPECT_TRUE(sameBytes(convert(rewritten, jisToEuc), euc));
            }
        }
    }
}

// A conversion to or from UTF-8 of text that it can convert whole.
Bytes convertWhole(const Bytes& input, Converter converter) {
    const FileRun run = runFile(input, converter);
    EXPECT_FALSE(run.unconvertible);
    return run.output;
}

// Valid text of each legacy code, JIS in every escape variant and form, comes back byte for
// byte through UTF-8.
TEST_F(RoundTripTest, LegacyTextComesBackThroughUtf8) {
    for (const std::size_t size : textSizes) {
        SCOPED_TRACE(size);
        TextGenerator generator(static_cast<std::uint32_t>(size * 5 + 1));
        const Bytes sjis = generator.sjisThroughUtf8(size);
        EXPECT_TRUE(sameBytes(convertWhole(convertWhole(sjis, sjisToUtf8), utf8ToSjis), sjis));
        const Bytes euc = generator.eucThroughUtf8(size);
        EXPECT_TRUE(sameBytes(convertWhole(convertWhole(euc, eucToUtf8), utf8ToEuc), euc));
        const Bytes eucForJis = generator.eucThroughUtf8(size, true);
        for (const JisVariant& variant : jisVariants) {
            for (const bool sevenBit : {false, true}) {
                SCOPED_TRACE(::testing::Message() << variant.option << (sevenBit ? " /7" : " /8"));
                useJis(variant, sevenBit);
                const Bytes jis = convertWhole(eucForJis, eucToJis);
                const Bytes utf8 = convertWhole(jis, jisToUtf8);
                EXPECT_TRUE(sameBytes(convertWhole(utf8, utf8ToJis), jis));
                // All three codes read the same characters.
                EXPECT_TRUE(sameBytes(utf8, convertWhole(eucForJis, eucToUtf8)));
            }
        }
    }
}

// UTF-8 made of characters that a code holds comes back byte for byte through that code.
TEST_F(RoundTripTest, Utf8ComesBackThroughEveryLegacyCode) {
    for (const std::size_t size : textSizes) {
        SCOPED_TRACE(size);
        TextGenerator generator(static_cast<std::uint32_t>(size * 7 + 3));
        const Bytes forSjis = generator.utf8Holdable(size, TextGenerator::codeForSjis);
        EXPECT_TRUE(sameBytes(convertWhole(convertWhole(forSjis, utf8ToSjis), sjisToUtf8), forSjis));
        const Bytes forEuc = generator.utf8Holdable(size, TextGenerator::codeForEuc);
        EXPECT_TRUE(sameBytes(convertWhole(convertWhole(forEuc, utf8ToEuc), eucToUtf8), forEuc));
        const Bytes forJis = generator.utf8Holdable(size, TextGenerator::codeForJis);
        for (const JisVariant& variant : jisVariants) {
            for (const bool sevenBit : {false, true}) {
                SCOPED_TRACE(::testing::Message() << variant.option << (sevenBit ? " /7" : " /8"));
                useJis(variant, sevenBit);
                EXPECT_TRUE(sameBytes(convertWhole(convertWhole(forJis, utf8ToJis), jisToUtf8), forJis));
            }
        }
    }
}

// Shift-JIS with the user-defined area and the IBM extensions through EUC: the user-defined area
// comes back as it was, an IBM extension as its NEC-selected twin or row-2 code, which reads as
// the same character.
TEST_F(RoundTripTest, SjisHighLeadsThroughEucKeepTheirCharacters) {
    TextGenerator generator(41);
    const Bytes sjis = generator.sjisThroughUtf8(100000);
    const Bytes back = convert(convert(sjis, sjisToEuc), eucToSjis);
    EXPECT_TRUE(sameBytes(convertWhole(back, sjisToUtf8), convertWhole(sjis, sjisToUtf8)));
    Bytes withoutIbm;
    for (std::size_t i = 0; i < sjis.size(); ++i) {
        const bool ibm = sjis[i] >= 0xFA && sjis[i] <= 0xFC;
        if (!ibm && isSjisLead(sjis[i])) withoutIbm.push_back(sjis[i++]);
        if (!ibm)
            withoutIbm.push_back(sjis[i]);
        else
            ++i;
    }
    EXPECT_TRUE(sameBytes(convert(convert(withoutIbm, sjisToEuc), eucToSjis), withoutIbm));
}

}  // namespace
}  // namespace xel::testing
