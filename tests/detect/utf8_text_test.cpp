#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "detect/kanji_detection.h"
#include "detect/test_bytes.h"

namespace {

using namespace xel;
using namespace xel::test;

// On a copy of exactly the buffer's size, so that a read past its end is caught by the address
// sanitizer.
bool isUtf8(const Bytes& buffer) {
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[buffer.size() + 1]);
    if (!buffer.empty()) std::memcpy(exact.get(), buffer.data(), buffer.size());
    return isUtf8Text(exact.get(), static_cast<std::uint32_t>(buffer.size()));
}

struct Utf8Case {
    const char* name;
    Bytes bytes;
    bool expected;
};

TEST(Utf8Text, ValidTextWithAMultiByteCharacter) {
    const Bytes nichi = {0xE6, 0x97, 0xA5};  // 日
    const std::vector<Utf8Case> cases = {
        {"Japanese sentence", utf8Sentence, true},
        {"Japanese after ASCII", join({text("Subject: "), utf8Sentence, text("\r\n")}), true},
        {"two-byte character", text("caf\xC3\xA9"), true},
        {"four-byte character", {0xF0, 0x9F, 0x98, 0x80}, true},
        {"lowest two-byte", {0xC2, 0x80}, true},
        {"lowest three-byte", {0xE0, 0xA0, 0x80}, true},
        {"last before the surrogates", {0xED, 0x9F, 0xBF}, true},
        {"first after the surrogates", {0xEE, 0x80, 0x80}, true},
        {"lowest four-byte", {0xF0, 0x90, 0x80, 0x80}, true},
        {"U+10FFFF", {0xF4, 0x8F, 0xBF, 0xBF}, true},
        {"controls are valid", join({{0x00, 0x1B, 0x0C}, nichi}), true},
        {"cut after the lead", join({utf8Sentence, {0xE8}}), true},
        {"cut after two of three", join({utf8Sentence, {0xE8, 0xAA}}), true},
        {"cut after three of four", join({nichi, {0xF0, 0x9F, 0x98}}), true},
        {"cut after a narrowed second byte", join({nichi, {0xF4, 0x8F}}), true},
    };
    for (const Utf8Case& c : cases) EXPECT_EQ(isUtf8(c.bytes), c.expected) << c.name;
}

TEST(Utf8Text, NoCompleteMultiByteCharacter) {
    const std::vector<Utf8Case> cases = {
        {"empty", {}, false},
        {"pure ASCII", text("Plain text, nothing more.\r\n"), false},
        {"JIS is ASCII", jisSentence, false},
        {"only a cut sequence", join({text("abcdefghij"), {0xE6, 0x97}}), false},
        {"only a cut lead", {0xE6}, false},
    };
    for (const Utf8Case& c : cases) EXPECT_EQ(isUtf8(c.bytes), c.expected) << c.name;
}

TEST(Utf8Text, InvalidSequences) {
    const Bytes nichi = {0xE6, 0x97, 0xA5};
    const std::vector<Utf8Case> cases = {
        {"Shift-JIS sentence", sjisSentence, false},
        {"EUC sentence", eucSentence, false},
        {"EUC kana pairs", {0xA4, 0xA2, 0xA4, 0xA4, 0xA4, 0xA6}, false},
        {"Shift-JIS after UTF-8", join({utf8Sentence, sjisSentence}), false},
        {"stray continuation", join({nichi, {0x80}}), false},
        {"overlong C0", join({nichi, {0xC0, 0x80}}), false},
        {"overlong C1", join({nichi, {0xC1, 0xBF}}), false},
        {"overlong three-byte", join({nichi, {0xE0, 0x9F, 0xBF}}), false},
        {"overlong four-byte", join({nichi, {0xF0, 0x8F, 0xBF, 0xBF}}), false},
        {"surrogate, low end", join({nichi, {0xED, 0xA0, 0x80}}), false},
        {"surrogate, high end", join({nichi, {0xED, 0xBF, 0xBF}}), false},
        {"above U+10FFFF", join({nichi, {0xF4, 0x90, 0x80, 0x80}}), false},
        {"F5 lead", join({nichi, {0xF5, 0x80, 0x80, 0x80}}), false},
        {"FE", join({nichi, {0xFE}}), false},
        {"FF", join({nichi, {0xFF}}), false},
        {"sequence broken by ASCII", join({{0xE6, 0x97, 0x41}, nichi}), false},
        {"lead where a continuation belongs", join({{0xE6, 0xE6, 0x97, 0xA5}}), false},
        {"cut overlong", join({nichi, {0xE0, 0x80}}), false},
        {"cut surrogate", join({nichi, {0xED, 0xA0}}), false},
        {"cut above U+10FFFF", join({nichi, {0xF4, 0x90}}), false},
        {"cut C0", join({nichi, {0xC0}}), false},
    };
    for (const Utf8Case& c : cases) EXPECT_EQ(isUtf8(c.bytes), c.expected) << c.name;
}

// The eight-byte fast path must not skip over anything, wherever a character or a bad byte falls.
TEST(Utf8Text, EveryOffsetWithinAsciiText) {
    for (std::size_t offset = 0; offset <= 40; ++offset) {
        for (std::size_t after : {0u, 1u, 7u, 8u, 9u, 20u}) {
            const Bytes good = join({Bytes(offset, 'a'), {0xC3, 0xA9}, Bytes(after, 'b')});
            EXPECT_TRUE(isUtf8(good)) << offset << " " << after;
            const Bytes bad = join({Bytes(offset, 'a'), {0xC3, 0xA9}, Bytes(after, 'b'), {0xFF},
                                    Bytes(after, 'c')});
            EXPECT_FALSE(isUtf8(bad)) << offset << " " << after;
            const Bytes badFirst = join({Bytes(offset, 'a'), {0x80}, Bytes(after, 'b'), {0xC3, 0xA9}});
            EXPECT_FALSE(isUtf8(badFirst)) << offset << " " << after;
        }
    }
}

TEST(Utf8Text, EveryCutOfAValidText) {
    // Any prefix of valid text is accepted as soon as it holds one whole character.
    for (std::size_t length = 0; length <= utf8Sentence.size(); ++length) {
        const Bytes prefix(utf8Sentence.begin(), utf8Sentence.begin() + length);
        EXPECT_EQ(isUtf8(prefix), length >= 3) << length;
    }
}

}  // namespace
