// Shift-JIS and EUC against glibc's iconv(3) on real text. iconv maps every JIS X 0208 character
// by the same arithmetic as ours; it rejects the cells outside that set (the empty rows and
// cells, the user-defined and vendor areas), where it has nothing to compare, so text is
// compared only where iconv accepts it.
#include <iconv.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "convert/conversion_harness.h"
#include "support/dictionary_corpus.h"
#include "convert/converters.h"

namespace xel::testing {
namespace {

// The whole text through iconv, or nothing when iconv rejects any of it.
std::optional<Bytes> throughIconv(const char* from, const char* to, const Bytes& text) {
    iconv_t conversion = iconv_open(to, from);
    if (conversion == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    Bytes output(text.size() * 2 + 16);
    char* input = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    std::size_t inputLeft = text.size();
    char* out = reinterpret_cast<char*>(output.data());
    std::size_t outputLeft = output.size();
    const std::size_t result = iconv(conversion, &input, &inputLeft, &out, &outputLeft);
    iconv_close(conversion);
    if (result == static_cast<std::size_t>(-1) || inputLeft != 0) return std::nullopt;
    output.resize(output.size() - outputLeft);
    return output;
}

using IconvAgreementTest = ConverterTest;

TEST_F(IconvAgreementTest, EveryJisX0208CharacterAndHalfWidthKana) {
    usePool(20);
    Bytes euc;
    Bytes sjis;
    int characters = 0;
    for (int row = 0xA1; row <= 0xFE; ++row) {
        for (int cell = 0xA1; cell <= 0xFE; ++cell) {
            const Bytes pair = {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(cell)};
            const auto converted = throughIconv("EUC-JP", "SHIFT_JIS", pair);
            if (!converted) continue;
            euc.insert(euc.end(), pair.begin(), pair.end());
            sjis.insert(sjis.end(), converted->begin(), converted->end());
            ++characters;
        }
    }
    for (int kana = 0xA1; kana <= 0xDF; ++kana) {
        euc.insert(euc.end(), {0x8E, static_cast<std::uint8_t>(kana)});
        sjis.push_back(static_cast<std::uint8_t>(kana));
    }
    // The 6879 characters of JIS X 0208.
    EXPECT_EQ(characters, 6879);
    EXPECT_EQ(throughIconv("SHIFT_JIS", "EUC-JP", sjis), euc);
    EXPECT_EQ(toHex(runFile(euc, eucToSjis).output), toHex(sjis));
    EXPECT_EQ(toHex(runFile(sjis, sjisToEuc).output), toHex(euc));
}

// The lines of the text that iconv accepts, and how many it rejected.
Bytes linesIconvAccepts(const Bytes& euc, int& rejected) {
    Bytes accepted;
    auto start = euc.begin();
    while (start != euc.end()) {
        auto end = std::find(start, euc.end(), '\n');
        if (end != euc.end()) ++end;
        const Bytes line(start, end);
        if (throughIconv("EUC-JP", "SHIFT_JIS", line)) {
            accepted.insert(accepted.end(), line.begin(), line.end());
        } else {
            ++rejected;
        }
        start = end;
    }
    return accepted;
}

// Debian's mecab-ipadic dictionary and SKK-JISYO.L, both EUC-JP: about 35 MB of real Japanese
// text, converted through the whole pool in memory and streaming.
TEST_F(IconvAgreementTest, DictionaryCorpus) {
    const auto files = testing::dictionaryCorpusFiles();
    if (files.empty()) {
        GTEST_SKIP() << "corpus absent: apt-get install mecab-ipadic skkdic puts it in "
                        "/usr/share/mecab/dic/ipadic and /usr/share/skk";
    }
    usePool(20);
    std::size_t bytes = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        Bytes euc = testing::readFileBytes(path);
        if (euc.empty()) continue;
        auto sjis = throughIconv("EUC-JP", "SHIFT_JIS", euc);
        if (!sjis) {
            int rejected = 0;
            euc = linesIconvAccepts(euc, rejected);
            std::cout << path.string() << ": " << rejected << " lines left out, iconv rejects them\n";
            if (euc.empty()) continue;
            sjis = throughIconv("EUC-JP", "SHIFT_JIS", euc);
            ASSERT_TRUE(sjis);
        }
        bytes += euc.size();
        const Bytes ourSjis = runFile(euc, eucToSjis).output;
        EXPECT_TRUE(ourSjis == *sjis) << "eucToSjis differs from iconv";
        const Bytes ourEuc = runFile(*sjis, sjisToEuc).output;
        EXPECT_TRUE(ourEuc == euc) << "sjisToEuc differs from iconv";
        EXPECT_TRUE(throughIconv("SHIFT_JIS", "EUC-JP", *sjis) == euc);
        EXPECT_TRUE(runFile(ourEuc, eucToSjis).output == *sjis) << "Shift-JIS to EUC and back is not the identity";
    }
    EXPECT_GT(bytes, 0u);
}

}  // namespace
}  // namespace xel::testing
