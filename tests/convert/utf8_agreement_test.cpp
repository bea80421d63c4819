// The conversions to UTF-8 agree with independent decoders: Node's TextDecoder on every
// Shift-JIS pair, every EUC pair of both planes, the half-width katakana and every JIS pair, and
// glibc iconv's CP932 on every Shift-JIS pair and every code point of the Basic Multilingual
// Plane. Node's decoders are ICU's, which part from the WHATWG decoders in how they cut invalid
// input and in a few single bytes, so only characters are compared: where Node gives one, ours
// is the same; where it gives none, ours stops.
#include <iconv.h>

#include <algorithm>
#include <optional>

#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "driver/run_settings.h"
#include "support/node_text_decoder.h"
#include "support/settings_for_tests.h"

namespace xel::testing {
namespace {

// The whole text through iconv, or nothing when iconv rejects any of it.
std::optional<Bytes> throughIconv(iconv_t conversion, const Bytes& text) {
    iconv(conversion, nullptr, nullptr, nullptr, nullptr);
    Bytes output(text.size() * 4 + 16);
    char* input = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    std::size_t inputLeft = text.size();
    char* out = reinterpret_cast<char*>(output.data());
    std::size_t outputLeft = output.size();
    if (iconv(conversion, &input, &inputLeft, &out, &outputLeft) == static_cast<std::size_t>(-1) || inputLeft != 0) {
        return std::nullopt;
    }
    if (iconv(conversion, nullptr, nullptr, &out, &outputLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    output.resize(output.size() - outputLeft);
    return output;
}

bool holdsReplacement(const Bytes& utf8) {
    const Bytes replacement = {0xEF, 0xBF, 0xBD};
    return std::search(utf8.begin(), utf8.end(), replacement.begin(), replacement.end()) != utf8.end();
}

Bytes bytes(std::initializer_list<unsigned> values) {
    Bytes out;
    for (const unsigned value : values) out.push_back(static_cast<std::uint8_t>(value));
    return out;
}

using Utf8AgreementTest = ConverterTest;

// Each input, one character in its code, through the converter and through Node's decoder for
// label (of which nodeInputs, where given, are the inputs instead): where Node gives a character,
// ours is the same bytes; where Node gives U+FFFD, the conversion stops. Returns the number of
// characters.
int expectSameCharactersAsNode(const char* label, Converter converter, const std::vector<Bytes>& inputs,
                               const std::vector<Bytes>* nodeInputs = nullptr) {
    const NodeDecoding node = decodeWithNode(label, nodeInputs ? *nodeInputs : inputs);
    if (!node.whyNot.empty()) {
        ADD_FAILURE() << node.whyNot;
        return 0;
    }
    EXPECT_EQ(node.texts.size(), inputs.size());
    int characters = 0;
    int differences = 0;
    for (std::size_t i = 0; i < inputs.size() && i < node.texts.size() && differences < 20; ++i) {
        const FileRun ours = runFile(inputs[i], converter);
        const bool nodeHasCharacter = !holdsReplacement(node.texts[i]);
        characters += nodeHasCharacter;
        if (ours.unconvertible == nodeHasCharacter || (nodeHasCharacter && ours.output != node.texts[i])) {
            ++differences;
            ADD_FAILURE() << label << " " << toHex(inputs[i]) << ": ours " << toHex(ours.output)
                          << (ours.unconvertible ? " (stopped)" : "") << ", node " << toHex(node.texts[i]);
        }
    }
    return characters;
}

#define SKIP_WITHOUT_NODE(label) \
    if (const std::string whyNot = decodeWithNode(label, {Bytes{0x41}}).whyNot; !whyNot.empty()) GTEST_SKIP() << whyNot

TEST_F(Utf8AgreementTest, EveryShiftJisPairAndKanaAsTextDecoderReadsThem) {
    std::vector<Bytes> inputs;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail != 0x7F) inputs.push_back(bytes({lead, trail}));
        }
    }
    SKIP_WITHOUT_NODE("shift_jis");
    ASSERT_EQ(inputs.size(), 11280u);
    for (unsigned kana = 0xA1; kana <= 0xDF; ++kana) inputs.push_back(bytes({kana}));
    const int characters = expectSameCharactersAsNode("shift_jis", sjisToUtf8, inputs);
    EXPECT_GT(characters, 9000);
}

// Pairs of JIS X 0208 and of JIS X 0212 (8F first), and kana after 8E. 8F followed by a Shift-JIS
// pair with a lead byte F0-FC is XEL's own escape for that pair: it reads as Node reads the pair
// as Shift-JIS.
TEST_F(Utf8AgreementTest, EveryEucPairOfBothPlanesAndKanaAsTextDecoderReadsThem) {
    SKIP_WITHOUT_NODE("euc-jp");
    std::vector<Bytes> inputs;
    std::vector<Bytes> escapes;
    std::vector<Bytes> escapedPairs;
    for (unsigned first = 0xA1; first <= 0xFE; ++first) {
        for (unsigned second = 0xA1; second <= 0xFE; ++second) {
            inputs.push_back(bytes({first, second}));
            if (first >= 0xF0 && first <= 0xFC && second <= 0xFC) continue;
            inputs.push_back(bytes({0x8F, first, second}));
        }
    }
    for (unsigned kana = 0xA1; kana <= 0xDF; ++kana) inputs.push_back(bytes({0x8E, kana}));
    for (unsigned lead = 0xF0; lead <= 0xFC; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            escapes.push_back(bytes({0x8F, lead, trail}));
            escapedPairs.push_back(bytes({lead, trail}));
        }
    }
    const int characters = expectSameCharactersAsNode("euc-jp", eucToUtf8, inputs);
    EXPECT_GT(characters, 6879 + 5000);
    EXPECT_EQ(expectSameCharactersAsNode("shift_jis", eucToUtf8, escapes, &escapedPairs), 1880 + 388);
}

// JIS X 0208 pairs in a run and kana after ESC ( I, each followed by ESC ( B; and the printable
// single bytes after ESC ( B and after ESC ( J, where XEL reads 5Ch and 7Eh as ASCII and Node
// as the yen sign and the overline, so those two are left out there.
TEST_F(Utf8AgreementTest, EveryJisPairAndKanaAsTextDecoderReadsThem) {
    SKIP_WITHOUT_NODE("iso-2022-jp");
    std::vector<Bytes> inputs;
    for (unsigned first = 0x21; first <= 0x7E; ++first) {
        for (unsigned second = 0x21; second <= 0x7E; ++second) {
            inputs.push_back(bytes({0x1B, '$', 'B', first, second, 0x1B, '(', 'B'}));
        }
    }
    for (unsigned byte = 0x21; byte <= 0x5F; ++byte) inputs.push_back(bytes({0x1B, '(', 'I', byte, 0x1B, '(', 'B'}));
    for (unsigned byte = 0x20; byte <= 0x7E; ++byte) {
        inputs.push_back(bytes({0x1B, '$', 'B', 0x30, 0x21, 0x1B, '(', 'B', byte}));
        if (byte != 0x5C && byte != 0x7E) inputs.push_back(bytes({0x1B, '(', 'J', byte, 0x1B, '(', 'B'}));
    }
    const int characters = expectSameCharactersAsNode("iso-2022-jp", jisToUtf8, inputs);
    // The pairs of index jis0208 in rows 1-94, the 63 kana, and the single bytes.
    EXPECT_EQ(characters, 7336 + 63 + 95 + 93);
}

TEST_F(Utf8AgreementTest, EveryShiftJisPairAsIconvCp932ReadsIt) {
    iconv_t decoder = iconv_open("UTF-8", "CP932");
    if (decoder == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no CP932";
    settingsForTests().replaceUnconvertible = 0;
    int pairs = 0;
    int characters = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            ++pairs;
            const Bytes pair = bytes({lead, trail});
            const std::optional<Bytes> theirs = throughIconv(decoder, pair);
            const FileRun ours = runFile(pair, sjisToUtf8);
            ASSERT_EQ(!ours.unconvertible, theirs.has_value()) << toHex(pair);
            if (theirs) {
                ++characters;
                ASSERT_EQ(toHex(ours.output), toHex(*theirs)) << toHex(pair);
            }
        }
    }
    iconv_close(decoder);
    EXPECT_EQ(pairs, 11280);
    EXPECT_GT(characters, 9000);
}

// Every code point but the surrogates and U+0080 (80h, as the standard has it; CP932 has none):
// converted exactly where iconv converts it, to the same bytes.
TEST_F(Utf8AgreementTest, EveryCodePointAsIconvCp932WritesIt) {
    iconv_t encoder = iconv_open("CP932", "UTF-8");
    if (encoder == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no CP932";
    settingsForTests().replaceUnconvertible = 0;
    int characters = 0;
    for (std::uint32_t codePoint = 1; codePoint < 0x10000; ++codePoint) {
        if (codePoint == 0x80 || codePoint == 0xFEFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) continue;
        Bytes utf8;
        if (codePoint < 0x80) {
            utf8 = bytes({codePoint});
        } else if (codePoint < 0x800) {
            utf8 = bytes({0xC0 | codePoint >> 6, 0x80 | (codePoint & 0x3F)});
        } else {
            utf8 = bytes({0xE0 | codePoint >> 12, 0x80 | ((codePoint >> 6) & 0x3F), 0x80 | (codePoint & 0x3F)});
        }
        const std::optional<Bytes> theirs = throughIconv(encoder, utf8);
        const FileRun ours = runFile(utf8, utf8ToSjis);
        ASSERT_EQ(!ours.unconvertible, theirs.has_value()) << std::hex << "U+" << codePoint;
        if (theirs) {
            ++characters;
            ASSERT_EQ(toHex(ours.output), toHex(*theirs)) << std::hex << "U+" << codePoint;
        }
    }
    iconv_close(encoder);
    EXPECT_GT(characters, 9000);
}

}  // namespace
}  // namespace xel::testing
