// The dictionary corpus (real EUC-JP text) through the conversions to and from UTF-8: EUC to
// UTF-8 gives what Node's TextDecoder('euc-jp') gives, and every legacy code, JIS in each escape
// variant and form included, comes back byte for byte through UTF-8.
#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "driver/run_settings.h"
#include "properties/generated_text.h"
#include "support/dictionary_corpus.h"
#include "support/node_text_decoder.h"
#include "support/settings_for_tests.h"

namespace xel::testing {
namespace {

// SetUp runs before each test, so each one reads the files anew.
class Utf8CorpusTest : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        for (const auto& path : dictionaryCorpusFiles()) {
            Bytes text = readFileBytes(path);
            if (!text.empty()) corpus.push_back(std::move(text));
        }
        // With an empty corpus the loops below would run zero times and pass without checking
        // anything, so the test is reported as skipped. GTEST_SKIP also returns from SetUp, and
        // the test body is then not run.
        if (corpus.empty()) {
            GTEST_SKIP() << "corpus absent: apt-get install mecab-ipadic skkdic puts it in "
                            "/usr/share/mecab/dic/ipadic and /usr/share/skk";
        }
        usePool(20);
    }
    std::vector<Bytes> corpus;
};

Bytes convert(const Bytes& input, Converter converter) {
    const FileRun run = runFile(input, converter);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns Bytes.
    EXPECT_FALSE(run.unconvertible);
    return run.output;
}

TEST_F(Utf8CorpusTest, EucToUtf8IsWhatTextDecoderGives) {
    const NodeDecoding node = decodeWithNode("euc-jp", corpus);
    if (!node.whyNot.empty()) GTEST_SKIP() << node.whyNot;
    // The loop indexes node.texts by corpus position, so a missing text has to end the test here.
    ASSERT_EQ(node.texts.size(), corpus.size());
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(sameBytes(convert(corpus[i], eucToUtf8), node.texts[i]));
    }
}

TEST_F(Utf8CorpusTest, EveryLegacyCodeComesBackThroughUtf8) {
    struct JisVariant {
        const char* option;
        std::uint16_t kanjiIn, kanjiOut;
        bool sevenBit;
    };
    const JisVariant variants[] = {
        {"/J", escapeWord('$', 'B'), escapeWord('(', 'J'), false},
        {"/OJ /7", escapeWord('$', '@'), escapeWord('(', 'J'), true},
        {"/BJ", escapeWord('$', 'B'), escapeWord('(', 'B'), false},
        {"/NJ /7", escapeWord(0, 'K'), escapeWord(0, 'H'), true},
    };
    for (const Bytes& euc : corpus) {
        const Bytes utf8 = convert(euc, eucToUtf8);
        EXPECT_TRUE(sameBytes(convert(utf8, utf8ToEuc), euc));
        const Bytes sjis = convert(euc, eucToSjis);
        // The Shift-JIS text came straight from EUC, so this also checks that both legacy codes
        // lead to the same UTF-8.
        EXPECT_TRUE(sameBytes(convert(sjis, sjisToUtf8), utf8));
        EXPECT_TRUE(sameBytes(convert(utf8, utf8ToSjis), sjis));
        for (const JisVariant& variant : variants) {
            SCOPED_TRACE(variant.option);
            // The settings hold for both directions: the JIS made from EUC is the expected output
            // of utf8ToJis, which matches only with the same escapes and width.
            settingsForTests().jisKanjiIn = variant.kanjiIn;
            settingsForTests().jisKanjiOut = variant.kanjiOut;
            settingsForTests().sevenBit = variant.sevenBit;
            const Bytes jis = convert(euc, eucToJis);
            EXPECT_TRUE(sameBytes(convert(jis, jisToUtf8), utf8));
            EXPECT_TRUE(sameBytes(convert(utf8, utf8ToJis), jis));
        }
        // The last variant leaves sevenBit on and its escapes set; without the reset they would
        // still be in force for the next text.
        resetConversionSettings();
    }
}

}  // namespace
}  // namespace xel::testing
