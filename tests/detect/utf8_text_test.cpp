/*
 * Feeds byte buffers to the UTF-8 test and compares its findings for valid text, text that reads
 * as EUC too, text without a whole multi-byte character, and invalid sequences. A carry at file
 * scope holds what the test remembers between buffers. testInOrder clears it, passes the buffers
 * one after the other and collects the findings; testOne does the same for a single buffer. The
 * carry keeps its state after these helpers return, which is how the last test can ask whether a
 * sequence is cut.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "detect/kanji_detection.h"
#include "detect/test_bytes.h"
#include "detect/utf8_text.h"

namespace {

// The detection carry of the text under test.
xel::DetectionCarry fileCarry;

}  // namespace

namespace {

using namespace xel;
using namespace xel::test;

// One buffer after the other from a clear carry, each on a copy of exactly its size, so that a
// read past its end is caught by the address sanitizer. Stops at the first decision, as the
// callers do, and returns every finding.
std::vector<Utf8Finding> testInOrder(const std::vector<Bytes>& buffers) {
    // Makes the calls independent: a cut sequence left by the case before, such as E6 97, would
    // otherwise claim the first byte of this one.
    fileCarry = xel::DetectionCarry{};
    std::vector<Utf8Finding> findings;
    for (const Bytes& buffer : buffers) {
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[buffer.size() + 1]);
        // data() of an empty vector may be null, and memcpy must not get a null pointer even for
        // zero bytes.
        if (!buffer.empty()) std::memcpy(exact.get(), buffer.data(), buffer.size());
        findings.push_back(testUtf8Text(fileCarry, exact.get(), static_cast<std::uint32_t>(buffer.size())));
        // The finding is stored before this check, so the deciding one is the last in the list and
        // later buffers are not read: {E6 97 A5}, {FF} gives utf8Text alone.
        if (findings.back() != utf8Undecided) break;
    }
    return findings;
}

// back() needs at least one finding, and one buffer yields exactly one, even when it is empty.
Utf8Finding testOne(const Bytes& buffer) { return testInOrder({buffer}).back(); }

struct Utf8Case {
    const char* name;
    Bytes bytes;
    Utf8Finding expected;
};

// The boundary rows sit on both sides of each limit of the encoding: C2 80 is U+0080, E0 A0 80 is
// U+0800, ED 9F BF is U+D7FF and F0 90 80 80 is U+10000. In the rows cut at the end, the
// unfinished sequence does not spoil the whole character before it, as more bytes may follow.
TEST(Utf8Text, ValidTextWithAMultiByteCharacter) {
    const Bytes nichi = {0xE6, 0x97, 0xA5};  // 日
    const std::vector<Utf8Case> cases = {
        {"Japanese sentence", utf8Sentence, utf8Text},
        {"Japanese after ASCII", join({text("Subject: "), utf8Sentence, text("\r\n")}), utf8Text},
        {"two-byte character EUC cannot read", text("K\xC3\xB6ln \xC3\x84rger"), utf8Text},
        {"four-byte character", {0xF0, 0x9F, 0x98, 0x80}, utf8Text},
        {"lowest two-byte", {0xC2, 0x80}, utf8Text},
        {"lowest three-byte", {0xE0, 0xA0, 0x80}, utf8Text},
        {"last before the surrogates", {0xED, 0x9F, 0xBF}, utf8Text},
        {"first after the surrogates", {0xEE, 0x80, 0x80}, utf8Text},
        {"lowest four-byte", {0xF0, 0x90, 0x80, 0x80}, utf8Text},
        {"U+10FFFF", {0xF4, 0x8F, 0xBF, 0xBF}, utf8Text},
        {"controls are valid", join({{0x00, 0x1B, 0x0C}, nichi}), utf8Text},
        {"cut after the lead", join({utf8Sentence, {0xE8}}), utf8Text},
        {"cut after two of three", join({utf8Sentence, {0xE8, 0xAA}}), utf8Text},
        {"cut after three of four", join({nichi, {0xF0, 0x9F, 0x98}}), utf8Text},
        {"cut after a narrowed second byte", join({nichi, {0xF4, 0x8F}}), utf8Text},
    };
    for (const Utf8Case& c : cases) EXPECT_EQ(testOne(c.bytes), c.expected) << c.name;
}

// Valid UTF-8 of two-byte characters alone whose bytes also read as EUC pairs A1-FE A1-FE: EUC
// kanji of rows 34-63, or Greek, Cyrillic and Latin letters in UTF-8. Kana or kanji in UTF-8 (three
// bytes), or a second byte below A1, decide for UTF-8.
TEST(Utf8Text, TwoByteTextThatAlsoReadsAsEuc) {
    const Bytes nichi = {0xE6, 0x97, 0xA5};  // 日
    // The row of a pair is its first byte less A0h, so C3 is row 35 and C5 row 37. A C3 pair after
    // a letter is enough for UTF-8 (caf, C3 A9), while a C5 pair needs a letter on both sides:
    // after D and before a slash it stays open. A digit before and a letter after also decide for
    // UTF-8, two digits do not. Three Cyrillic letters led by D0 decide, three Greek ones led by
    // CE do not.
    const std::vector<Utf8Case> cases = {
        {"EUC 留凌 (UTF-8 αο)", {0xCE, 0xB1, 0xCE, 0xBF, 0x0A}, utf8OrEuc},
        {"EUC 留凌 and 属 on two lines", {0xCE, 0xB1, 0xCE, 0xBF, 0x0A, 0xC2, 0xB0, 0x0A}, utf8OrEuc},
        {"UTF-8 ©", text("(\xC2\xA9 2024)"), utf8OrEuc},
        {"UTF-8 café: an accented letter after a letter", text("caf\xC3\xA9"), utf8Text},
        {"UTF-8 naïve: a letter between letters", {'n', 'a', 0xC3, 0xAF, 'v', 'e'}, utf8Text},
        {"a Latin letter between letters", {'J', 'e', 0xC5, 0xBC, 'e', 'l', 'i'}, utf8Text},
        {"a Cyrillic word", {0xD0, 0xB2, 0xD0, 0xB8, 0xD0, 0xBF}, utf8Text},
        {"EUC kanji after a letter, not of row 35", {'C', 'D', 0xC5, 0xB9, '/'}, utf8OrEuc},
        {"UTF-8 25°C: between a digit and a letter", {'2', '5', 0xC2, 0xB0, 'C'}, utf8Text},
        {"EUC 2001年1月 read as far as 1: between digits", {'2', '0', '0', '1', 0xC7, 0xAF, '1'}, utf8OrEuc},
        {"UTF-8 © alone", text("\xC2\xA9 2024"), utf8OrEuc},
        {"UTF-8 Greek", {0xCE, 0xB1, 0xCE, 0xB2, 0xCE, 0xB3}, utf8OrEuc},
        {"highest two-byte pair", {0xDF, 0xBF}, utf8OrEuc},
        {"a second byte below A1", {0xCE, 0xB1, 0xC3, 0x84}, utf8Text},
        {"lowest two-byte", {0xC2, 0x80}, utf8Text},
        {"second byte A0", {0xC2, 0xA0}, utf8Text},
        {"a kanji among them", join({{0xCE, 0xB1}, nichi}), utf8Text},
        {"UTF-8 kana", {0xE3, 0x81, 0x82}, utf8Text},
        {"a four-byte character", {0xCE, 0xB1, 0xF0, 0x9F, 0x98, 0x80}, utf8Text},
        {"cut by a three-byte lead", {0xCE, 0xB1, 0xE6}, utf8Text},
        {"cut after a two-byte lead", {0xCE, 0xB1, 0xCE}, utf8OrEuc},
        {"an EUC kana pair breaks UTF-8", {0xA4, 0xA2}, notUtf8},
    };
    for (const Utf8Case& c : cases) EXPECT_EQ(testOne(c.bytes), c.expected) << c.name;

    // What was seen carries from buffer to buffer.
    EXPECT_EQ(testInOrder({{0xCE}, {0x84}}), (std::vector<Utf8Finding>{utf8Undecided, utf8Text}));
    // B1 lies within A1-FE, where 84 does not, so the pair put together across the cut still reads
    // as EUC.
    EXPECT_EQ(testInOrder({{0xCE}, {0xB1}}), (std::vector<Utf8Finding>{utf8Undecided, utf8OrEuc}));
    // A5 completes the three-byte character begun in the first buffer. That settles UTF-8,
    // although CE B1 after it would read as EUC by itself.
    EXPECT_EQ(testInOrder({{0xE6, 0x97}, {0xA5, 0xCE, 0xB1}}), (std::vector<Utf8Finding>{utf8Undecided, utf8Text}));
}

// Undecided is no rejection: nothing here contradicts UTF-8, but nothing proves it either, so the
// next buffer may still decide. A cut sequence does not count as a character, however much ASCII
// stands before it.
TEST(Utf8Text, NoCompleteMultiByteCharacter) {
    const std::vector<Utf8Case> cases = {
        {"empty", {}, utf8Undecided},
        {"pure ASCII", text("Plain text, nothing more.\r\n"), utf8Undecided},
        {"JIS is ASCII", jisSentence, utf8Undecided},
        {"only a cut sequence", join({text("abcdefghij"), {0xE6, 0x97}}), utf8Undecided},
        {"only a cut lead", {0xE6}, utf8Undecided},
    };
    for (const Utf8Case& c : cases) EXPECT_EQ(testOne(c.bytes), c.expected) << c.name;
}

TEST(Utf8Text, InvalidSequences) {
    const Bytes nichi = {0xE6, 0x97, 0xA5};
    // Many rows begin with a valid kanji, so that a test content with the first good character
    // would fail them. E0 9F BF would be U+07FF, which fits in two bytes, and F4 90 80 80 would be
    // U+110000. The cut rows show that a bad second byte is refused at once, without waiting for
    // the rest of the sequence.
    const std::vector<Utf8Case> cases = {
        {"Shift-JIS sentence", sjisSentence, notUtf8},
        {"EUC sentence", eucSentence, notUtf8},
        {"EUC kana pairs", {0xA4, 0xA2, 0xA4, 0xA4, 0xA4, 0xA6}, notUtf8},
        {"Shift-JIS after UTF-8", join({utf8Sentence, sjisSentence}), notUtf8},
        {"stray continuation", join({nichi, {0x80}}), notUtf8},
        {"overlong C0", join({nichi, {0xC0, 0x80}}), notUtf8},
        {"overlong C1", join({nichi, {0xC1, 0xBF}}), notUtf8},
        {"overlong three-byte", join({nichi, {0xE0, 0x9F, 0xBF}}), notUtf8},
        {"overlong four-byte", join({nichi, {0xF0, 0x8F, 0xBF, 0xBF}}), notUtf8},
        {"surrogate, low end", join({nichi, {0xED, 0xA0, 0x80}}), notUtf8},
        {"surrogate, high end", join({nichi, {0xED, 0xBF, 0xBF}}), notUtf8},
        {"above U+10FFFF", join({nichi, {0xF4, 0x90, 0x80, 0x80}}), notUtf8},
        {"F5 lead", join({nichi, {0xF5, 0x80, 0x80, 0x80}}), notUtf8},
        {"FE", join({nichi, {0xFE}}), notUtf8},
        {"FF", join({nichi, {0xFF}}), notUtf8},
        {"sequence broken by ASCII", join({{0xE6, 0x97, 0x41}, nichi}), notUtf8},
        {"lead where a continuation belongs", join({{0xE6, 0xE6, 0x97, 0xA5}}), notUtf8},
        {"cut overlong", join({nichi, {0xE0, 0x80}}), notUtf8},
        {"cut surrogate", join({nichi, {0xED, 0xA0}}), notUtf8},
        {"cut above U+10FFFF", join({nichi, {0xF4, 0x90}}), notUtf8},
        {"cut C0", join({nichi, {0xC0}}), notUtf8},
    };
    for (const Utf8Case& c : cases) EXPECT_EQ(testOne(c.bytes), c.expected) << c.name;
}

// The eight-byte fast path must not skip over anything, wherever a character or a bad byte falls.
TEST(Utf8Text, EveryOffsetWithinAsciiText) {
    // Offsets 0 to 40 put the character at each position of an eight-byte step, several steps
    // deep. The lengths 7, 8 and 9 leave a tail just short of a step, exactly one, and one byte
    // over.
    for (std::size_t offset = 0; offset <= 40; ++offset) {
        for (std::size_t after : {0u, 1u, 7u, 8u, 9u, 20u}) {
            // The second byte 84 is below A1, so the answer is utf8Text whether or not letters
            // stand around the pair.
            const Bytes good = join({Bytes(offset, 'a'), {0xC3, 0x84}, Bytes(after, 'b')});
            EXPECT_EQ(testOne(good), utf8Text) << offset << " " << after;
            // The bad byte comes after a complete character, so the test has to read the buffer to
            // its end before it answers utf8Text.
            const Bytes bad = join({Bytes(offset, 'a'), {0xC3, 0xA9}, Bytes(after, 'b'), {0xFF}, Bytes(after, 'c')});
            EXPECT_EQ(testOne(bad), notUtf8) << offset << " " << after;
            // A valid character later in the buffer does not make up for a continuation byte that
            // no lead precedes.
            const Bytes badFirst = join({Bytes(offset, 'a'), {0x80}, Bytes(after, 'b'), {0xC3, 0xA9}});
            EXPECT_EQ(testOne(badFirst), notUtf8) << offset << " " << after;
        }
    }
}

TEST(Utf8Text, EveryCutOfAValidText) {
    // Any prefix of valid text is accepted as soon as it holds one whole character.
    for (std::size_t length = 0; length <= utf8Sentence.size(); ++length) {
        const Bytes prefix(utf8Sentence.begin(), utf8Sentence.begin() + static_cast<std::ptrdiff_t>(length));
        // The sentence starts with a three-byte character: prefixes of 0 to 2 bytes hold no whole
        // one, and from 3 on the first character decides, even where the prefix cuts a later one.
        EXPECT_EQ(testOne(prefix), length >= 3 ? utf8Text : utf8Undecided) << length;
    }
}

// The buffers of a chunk in order: a sequence cut by one buffer's end continues in the next, and
// the test decides at the first buffer that completes a character or holds a bad byte.
TEST(Utf8Text, AcrossBuffers) {
    const Bytes nichi = {0xE6, 0x97, 0xA5};  // 日
    struct Case {
        const char* name;
        std::vector<Bytes> buffers;
        std::vector<Utf8Finding> findings;
    };
    // The findings are fewer than the buffers where an early one decides. After the lead ED the
    // second byte may only be 80 to 9F, so that narrowed range has to survive the cut: A0 at the
    // start of the next buffer is refused, although it is an ordinary continuation byte elsewhere.
    const std::vector<Case> cases = {
        {"ASCII, then a character", {text("log line\n"), join({text("x "), nichi})}, {utf8Undecided, utf8Text}},
        {"ASCII throughout", {text("a"), text("b"), text("c")}, {utf8Undecided, utf8Undecided, utf8Undecided}},
        {"cut after the lead", {join({text("abc"), {0xE6}}), {0x97, 0xA5, 'd'}}, {utf8Undecided, utf8Text}},
        {"cut after two bytes", {{0xE6, 0x97}, {0xA5}}, {utf8Undecided, utf8Text}},
        {"four bytes over three buffers", {{0xF0}, {0x9F, 0x98}, {0x80}}, {utf8Undecided, utf8Undecided, utf8Text}},
        {"a narrowed second byte after a cut", {{0xE0}, {0x9F, 0xBF}}, {utf8Undecided, notUtf8}},
        {"a surrogate after a cut", {{0xED}, {0xA0, 0x80}}, {utf8Undecided, notUtf8}},
        {"above U+10FFFF after a cut", {{0xF4}, {0x90, 0x80, 0x80}}, {utf8Undecided, notUtf8}},
        {"ASCII where the cut sequence goes on", {{0xE6, 0x97}, text("A")}, {utf8Undecided, notUtf8}},
        {"a bad byte in the deciding buffer", {text("ok"), join({nichi, {0xFF}})}, {utf8Undecided, notUtf8}},
        {"a bad byte only in a later buffer", {nichi, {0xFF}}, {utf8Text}},
        {"an empty buffer keeps the cut", {{0xE6}, {}, {0x97, 0xA5}}, {utf8Undecided, utf8Undecided, utf8Text}},
        {"Shift-JIS after ASCII", {text("Subject: "), sjisSentence}, {utf8Undecided, notUtf8}},
        {"a cut character completed, then a cut again", {{0xE6, 0x97}, {0xA5, 0xE6}}, {utf8Undecided, utf8Text}},
    };
    // Comparing whole lists checks the buffer at which the test decides as well as the finding
    // itself.
    for (const Case& c : cases) EXPECT_EQ(testInOrder(c.buffers), c.findings) << c.name;
}

TEST(Utf8Text, TellsWhetherASequenceIsCut) {
    struct Case {
        Bytes bytes;
        bool cut;
    } cases[] = {
        {text("abc"), false},       {{0xC3}, true},
        {{0xE6, 0x97}, true},       {{0xE6, 0x97, 0xA5}, false},
        {{0xF0, 0x9F, 0x98}, true}, {{0xC3, 0xA9, 0xE6}, true},
    };
    for (const Case& c : cases) {
        // The findings are dropped; the call is made for the carry it leaves. In C3 A9 E6 the text
        // is already decided, and the E6 at the end must still be reported as cut.
        testInOrder({c.bytes});
        EXPECT_EQ(isUtf8SequenceCut(fileCarry), c.cut) << c.bytes.size();
    }
    // Leaves a cut sequence on purpose, so that the false below can only come from clearing the
    // carry.
    testInOrder({{0xE6}});
    fileCarry = xel::DetectionCarry{};
    EXPECT_FALSE(isUtf8SequenceCut(fileCarry)) << "a new file starts with no cut sequence";
}

}  // namespace
