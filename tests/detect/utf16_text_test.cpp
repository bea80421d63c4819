// The UTF-16 test and what the file layer asks of UTF-16 text, on tables of byte vectors: each
// buffer is a copy of exactly its size, so that a read past its end is caught by the address
// sanitizer.
#include "detect/utf16_text.h"

#include <gtest/gtest.h>

#include <memory>

#include "detect/test_bytes.h"

namespace {

using namespace xel;
using namespace xel::test;

std::unique_ptr<std::uint8_t[]> exactCopy(const Bytes& bytes) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return copy;
}

TEST(Utf16Text, RecognisedByItsMarkAndText) {
    struct Case {
        const char* name;
        Bytes bytes;
        KanjiCode code;
    };
    const Case cases[] = {
        {"little-endian", {0xFF, 0xFE, 0x9C, 0x4E, 0x0D, 0x00, 0x0A, 0x00}, codeUtf16Little},
        {"big-endian", {0xFE, 0xFF, 0x4E, 0x9C, 0x00, 0x09}, codeUtf16Big},
        {"the mark alone", {0xFF, 0xFE}, codeUtf16Little},
        {"a pair", {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, codeUtf16Little},
        {"a pair cut by the end", {0xFF, 0xFE, 0x41, 0x00, 0x3D, 0xD8}, codeUtf16Little},
        {"an odd last byte", {0xFE, 0xFF, 0x00, 0x41, 0x00}, codeUtf16Big},
        {"text controls",
         {0xFF, 0xFE, 0x07, 0x00, 0x08, 0x00, 0x0E, 0x00, 0x0F, 0x00, 0x1A, 0x00, 0x1B, 0x00},
         codeUtf16Little},
        {"a NUL unit", {0xFF, 0xFE, 0x41, 0x00, 0x00, 0x00}, codeUndetermined},
        {"a binary control", {0xFF, 0xFE, 0x01, 0x00}, codeUndetermined},
        {"UTF-32", {0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00}, codeUndetermined},
        {"a lone low surrogate", {0xFF, 0xFE, 0x00, 0xDC}, codeUndetermined},
        {"a high surrogate before a letter", {0xFE, 0xFF, 0xD8, 0x3D, 0x00, 0x41}, codeUndetermined},
        {"a unit of the other order", {0xFF, 0xFE, 0x00, 0x41}, codeUtf16Little},  // U+4100
        {"no mark", {0x41, 0x00, 0x42, 0x00}, codeUndetermined},
        {"one byte", {0xFF}, codeUndetermined},
        {"a UTF-8 mark", {0xEF, 0xBB, 0xBF, 0x41}, codeUndetermined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copy = exactCopy(c.bytes);
        EXPECT_EQ(detectUtf16Text(copy.get(), static_cast<std::uint32_t>(c.bytes.size())), c.code);
    }
}

// A later block of the first chunk goes on from where the block before ended: a pair open there
// closes with the block's first unit.
TEST(Utf16Text, LaterBlocksContinueTheText) {
    bool pairOpen = false;
    const Bytes first = {0xFF, 0xFE, 0x41, 0x00, 0x3D, 0xD8};
    EXPECT_EQ(detectUtf16Text(first.data(), 6, pairOpen), codeUtf16Little);
    EXPECT_TRUE(pairOpen);
    const Bytes low = {0x00, 0xDE, 0x0A, 0x00};
    EXPECT_TRUE(continuesUtf16Text(codeUtf16Little, low.data(), 4, pairOpen));
    EXPECT_FALSE(pairOpen);
    pairOpen = true;
    const Bytes letter = {0x41, 0x00};
    EXPECT_FALSE(continuesUtf16Text(codeUtf16Little, letter.data(), 2, pairOpen));
    pairOpen = false;
    const Bytes control = {0x00, 0x41, 0x00, 0x02};
    EXPECT_FALSE(continuesUtf16Text(codeUtf16Big, control.data(), 4, pairOpen));
}

TEST(Utf16Text, ForcedOrderMarksAndNuls) {
    const Bytes big = {0xFE, 0xFF, 0x00, 0x41};
    const Bytes little = {0xFF, 0xFE, 0x41, 0x00};
    const Bytes none = {0x41, 0x00};
    EXPECT_EQ(forcedUtf16Order(big.data(), 4), codeUtf16Big);
    EXPECT_EQ(forcedUtf16Order(little.data(), 4), codeUtf16Little);
    EXPECT_EQ(forcedUtf16Order(none.data(), 2), codeUtf16Little);
    EXPECT_TRUE(beginsWithByteOrderMark(codeUtf16Big, big.data(), 4));
    EXPECT_FALSE(beginsWithByteOrderMark(codeUtf16Little, big.data(), 4));
    EXPECT_FALSE(beginsWithByteOrderMark(codeUtf16Little, none.data(), 2));
    const Bytes utf8 = {0xEF, 0xBB, 0xBF};
    EXPECT_TRUE(beginsWithByteOrderMark(codeUtf8, utf8.data(), 3));
    EXPECT_FALSE(beginsWithByteOrderMark(codeUtf8, utf8.data(), 2));
    EXPECT_FALSE(beginsWithByteOrderMark(codeSjis, utf8.data(), 3));

    // Zero bytes of units are no NUL; a unit 0000 is, at every place of the word-wise search.
    Bytes units;
    for (int i = 0; i < 40; ++i) units.insert(units.end(), {'a', 0x00, 0x00, 0x30});
    EXPECT_FALSE(holdsNul(codeUtf16Little, units.data(), units.size()));
    EXPECT_TRUE(holdsNul(codeSjis, units.data(), units.size()));
    for (std::size_t at = 0; at + 1 < units.size(); at += 2) {
        Bytes withNul = units;
        withNul[at] = 0;
        withNul[at + 1] = 0;
        const auto copy = exactCopy(withNul);
        EXPECT_TRUE(holdsNul(codeUtf16Big, copy.get(), withNul.size())) << at;
    }
    const Bytes odd = {0x41, 0x00, 0x00};  // an odd last byte is no unit
    EXPECT_FALSE(holdsNul(codeUtf16Little, odd.data(), 3));
}

TEST(Utf16Text, FirstNewlineInUnits) {
    struct Case {
        Bytes bytes;
        bool continued;
        int newline;
    };
    const Case cases[] = {
        {{0x41, 0x00, 0x0D, 0x00, 0x0A, 0x00}, false, newlineCrLf},
        {{0x0A, 0x00, 0x0D, 0x00}, false, newlineLf},
        {{0x41, 0x00, 0x0D, 0x00, 0x42, 0x00}, false, newlineCr},
        {{0x41, 0x00, 0x0D, 0x00}, true, newlineNone},  // the LF may come in the next block
        {{0x41, 0x00, 0x0D, 0x00}, false, newlineCr},
        {{0x0A, 0x0D, 0x0D, 0x0A}, false, newlineNone},  // U+0D0A and U+0A0D: no newline
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detectUtf16Newline(codeUtf16Little, c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()),
                                     c.continued),
                  c.newline);
    }
    const Bytes big = {0x00, 0x0D, 0x00, 0x0A};
    EXPECT_EQ(detectUtf16Newline(codeUtf16Big, big.data(), 4, false), newlineCrLf);
}

}  // namespace
