/*
 * Drives detectKanjiCode with hand-made buffers and checks the number it returns: 1 for Shift-JIS,
 * 2 for EUC, 3 for JIS, 6 for text that fits both Shift-JIS and EUC, 0 for undecided. The carry in
 * fileCarry links the buffers of one text, so it has to be cleared before a new text and left
 * alone between its buffers. The result tables go through expectResults, which feeds the buffers
 * until one decides and also holds the expected verdict against the rules in reference::landed.
 * The last tests look into the carry and move the buffer ends about.
 */
#include "detect/kanji_detection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "detect/test_bytes.h"
#include "driver/run_settings.h"
#include "properties/reference_detection.h"
#include "support/settings_for_tests.h"

namespace {

// The detection carry of the text under test, and the policy the run's settings give.
xel::DetectionCarry fileCarry;
xel::DetectionPolicy policy() { return {xel::runSettings.outputToStdout != 0}; }

}  // namespace

namespace {

using namespace xel;
using namespace xel::test;

constexpr std::uint8_t ESC = 0x1B;

// The carry and the settings are globals that outlive a test, so SetUp clears the carry and the
// one setting used here, and TearDown puts that setting back for tests outside this fixture.
class KanjiDetection : public testing::Test {
protected:
    void SetUp() override {
        fileCarry = xel::DetectionCarry{};
        settingsForTests().outputToStdout = 0;
    }
    void TearDown() override { settingsForTests().outputToStdout = 0; }
};

// One call, on a copy of exactly the buffer's size, so that a read past its end is caught by
// the address sanitizer.
int detectOnce(const Bytes& buffer) {
    // An empty buffer gets one byte of storage but is still passed with size 0. The copy is
    // skipped for it, as data() may then be null, which memcpy does not allow even for a length of
    // 0.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[buffer.size() + (buffer.empty() ? 1 : 0)]);
    if (!buffer.empty()) std::memcpy(exact.get(), buffer.data(), buffer.size());
    return detectKanjiCode(fileCarry, policy(), exact.get(), static_cast<std::uint32_t>(buffer.size()));
}

// Feeds the buffers in order as the callers do, stopping at the first result other than 0;
// returns the result of every call made.
std::vector<int> detectInOrder(const std::vector<Bytes>& buffers) {
    // The carry is not cleared here; the caller does that. The list may be shorter than buffers:
    // {E0 A1} then {88 9F} gives just {6}, as the second buffer is not fed.
    std::vector<int> results;
    for (const Bytes& buffer : buffers) {
        results.push_back(detectOnce(buffer));
        if (results.back() != 0) break;
    }
    return results;
}

struct DetectionCase {
    const char* name;
    std::vector<Bytes> buffers;
    std::vector<int> results;
};

// The result the rules as they landed gave by a decisive sequence, 0 when they gave none.
int landedDecisiveResult(const std::vector<Bytes>& buffers) {
    reference::landed::Carry carry;
    for (const Bytes& buffer : buffers) {
        bool decisive = false;
        const int result =
            reference::landed::detect(carry, buffer.data(), buffer.size(), runSettings.outputToStdout != 0, decisive);
        // The first verdict ends the text, as in detectInOrder. One that is not marked decisive is
        // reported as 0, and expectResults then makes no comparison.
        if (result != 0) return decisive ? result : 0;
    }
    return 0;
}

void expectResults(const std::vector<DetectionCase>& cases) {
    for (const DetectionCase& c : cases) {
        fileCarry = xel::DetectionCarry{};
        EXPECT_EQ(detectInOrder(c.buffers), c.results) << c.name;
        // A decisive sequence keeps the verdict it had.
        if (const int landed = landedDecisiveResult(c.buffers); landed != 0) {
            // This checks the table, not the detector, whose results were compared above: an
            // expectation that contradicts a decisive sequence fails here. The results of a case
            // must not be empty, or back() is undefined.
            EXPECT_EQ(c.results.back(), landed) << c.name;
        }
    }
}

// A byte that breaks off an escape is not swallowed but examined as the start of something new: in
// ESC $ ESC $ B the second ESC opens the sequence that decides. ESC ( B and ESC ( J select
// single-byte sets and so are no sign of kanji.
TEST_F(KanjiDetection, EscapeSequences) {
    expectResults({
        {"plain ASCII", {text("Hello, world.\r\n")}, {0}},
        {"ESC $ B", {{ESC, '$', 'B'}}, {3}},
        {"ESC $ @", {{ESC, '$', '@'}}, {3}},
        {"ESC K", {{ESC, 'K'}}, {3}},
        {"ESC ( B decides nothing", {{ESC, '(', 'B'}}, {0}},
        {"ESC ( J decides nothing", {{ESC, '(', 'J'}}, {0}},
        {"ESC H decides nothing", {{ESC, 'H'}}, {0}},
        {"K after a byte other than ESC", {{ESC, '(', 'K'}}, {0}},
        {"ESC after ESC starts afresh", {{ESC, ESC, '$', 'B'}}, {3}},
        {"ESC after ESC $ starts afresh", {{ESC, '$', ESC, '$', 'B'}}, {3}},
        {"byte after ESC is examined", {{ESC, 0x88, 0x9F}}, {1}},
        {"byte after ESC $ is examined", {{ESC, '$', 0x88, 0x9F}}, {1}},
        {"JIS sentence", {jisSentence}, {3}},
    });
}

// A lead such as 88 needs a trail in 40 to 7E or 80 to FC. 7F and FD fail, and the failing byte is
// read afresh: in 88 FD the FD may open an EUC pair, but the buffer ends there, so the result is
// 0.
TEST_F(KanjiDetection, ShiftJisLeads) {
    expectResults({
        {"88 9F", {{0x88, 0x9F}}, {1}},
        {"81 40", {{0x81, 0x40}}, {1}},
        {"9F FC", {{0x9F, 0xFC}}, {1}},
        {"81 80", {{0x81, 0x80}}, {1}},
        {"88 0A: the LF is examined", {{0x88, 0x0A}}, {0}},
        {"88 7F", {{0x88, 0x7F}}, {0}},
        {"88 FD: the FD is examined and cut", {{0x88, 0xFD}}, {0}},
        {"88 then ESC $ B", {{0x88, ESC, '$', 'B'}}, {3}},
        {"Shift-JIS sentence", {sjisSentence}, {1}},
    });
}

// 8E opens a half-width katakana in EUC and a kanji in Shift-JIS, and with A1 to DF after it both
// readings hold, so the rest of the buffer has to tell. In 8E BB 8E AF 20 BA 20 the lone BA is a
// katakana in Shift-JIS but half a pair in EUC, hence 1. With 40 or E0 after it, 8E fits Shift-JIS
// alone.
TEST_F(KanjiDetection, SingleShiftTwo) {
    expectResults({
        {"8E A1 alone: one kanji as likely as one kana", {{0x8E, 0xA1}}, {6}},
        {"two 8E pairs are EUC half-width katakana", {{0x8E, 0xBB, 0x8E, 0xAF, 0x20, 0x8E, 0xBA}}, {2}},
        {"8E pairs and a lone kana byte: Shift-JIS", {{0x8E, 0xBB, 0x8E, 0xAF, 0x20, 0xBA, 0x20}}, {1}},
        {"8E DF", {{0x8E, 0xDF}}, {6}},
        {"8E 40 at once", {{0x8E, 0x40}}, {1}},
        {"8E E0 at once", {{0x8E, 0xE0}}, {1}},
        {"8E 0A", {{0x8E, 0x0A}}, {0}},
        {"8E FD: the FD is examined and cut", {{0x8E, 0xFD}}, {0}},
        {"8E A1 then an EUC pair decides first", {{0x8E, 0xA1, 0xA4, 0xA2}}, {2}},
        {"8E A1 then a Shift-JIS pair", {{0x8E, 0xA1, 0x88, 0x9F}}, {1}},
        {"8E A1 then ESC K", {{0x8E, 0xA1, ESC, 'K'}}, {3}},
        {"8E 8E: the second is a trail byte", {{0x8E, 0x8E, 0xA1}}, {1}},
    });
}

// An EUC pair needs a second byte in A1 to FE. FF, A0 and 41 fall outside and leave 0, while 88 or
// ESC in that place is read again as a start of its own.
TEST_F(KanjiDetection, KanaRangePairs) {
    expectResults({
        {"A4 A2 alone", {{0xA4, 0xA2}}, {2}},
        {"A4 E0", {{0xA4, 0xE0}}, {2}},
        {"A4 FE", {{0xA4, 0xFE}}, {2}},
        {"FD A1", {{0xFD, 0xA1}}, {2}},
        {"FD FD", {{0xFD, 0xFD}}, {2}},
        {"A4 FF", {{0xA4, 0xFF}}, {0}},
        {"A4 A0", {{0xA4, 0xA0}}, {0}},
        {"A4 41", {{0xA4, 0x41}}, {0}},
        {"A4 88 9F: the 88 is examined", {{0xA4, 0x88, 0x9F}}, {1}},
        {"A4 ESC K", {{0xA4, ESC, 'K'}}, {3}},
        {"EUC sentence", {eucSentence}, {2}},
    });
}

TEST_F(KanjiDetection, HighLeads) {
    // Where the trail fits both codes, it matters whether the character exists. F5 A1 is row 85 in
    // EUC (F5 minus A0), which is empty, so Shift-JIS remains; EB A1 is row 86 in Shift-JIS, empty
    // too, so EUC remains. The verdict waits while a sequence is cut: E0 E0 A1 gives 0, not 6.
    expectResults({
        {"E0 A1 alone", {{0xE0, 0xA1}}, {6}},
        {"FC FC: no Shift-JIS character", {{0xFC, 0xFC}}, {2}},
        {"EUC of an empty row: Shift-JIS", {{0xE0, 0xA1, 0xF5, 0xA1}}, {1}},
        {"Shift-JIS of an empty row: EUC", {{0xE0, 0xA1, 0xEB, 0xA1}}, {2}},
        {"E0 40", {{0xE0, 0x40}}, {1}},
        {"E0 7E", {{0xE0, 0x7E}}, {1}},
        {"E0 80", {{0xE0, 0x80}}, {1}},
        {"E0 A0", {{0xE0, 0xA0}}, {1}},
        {"E0 FD", {{0xE0, 0xFD}}, {2}},
        {"E0 FE", {{0xE0, 0xFE}}, {2}},
        {"E0 0A", {{0xE0, 0x0A}}, {0}},
        {"E0 7F", {{0xE0, 0x7F}}, {0}},
        {"E0 FF", {{0xE0, 0xFF}}, {0}},
        {"E0 then ESC $ B", {{0xE0, ESC, '$', 'B'}}, {3}},
        {"both flags", {{0xE0, 0xA1, 0x8E, 0xA1}}, {1}},
        {"ambiguous pair, then a Shift-JIS pair", {{0xE0, 0xA1, 0x88, 0x9F}}, {1}},
        {"ambiguous pair, then an EUC pair", {{0xE0, 0xA1, 0xA4, 0xA2}}, {2}},
        {"E0 E0 is one pair", {{0xE0, 0xE0, 0x41}}, {6}},
        {"E0 E0 then a cut A1", {{0xE0, 0xE0, 0xA1}}, {0}},
        {"FF FF", {{0xFF, 0xFF}}, {0}},
        {"A0 A0", {{0xA0, 0xA0}}, {0}},
        {"80 80", {{0x80, 0x80}}, {0}},
    });
}

// A pair that fits both codes gives 1 here instead of 6. The setting fills in only for missing
// evidence: E0 FD has no Shift-JIS reading and stays 2.
TEST_F(KanjiDetection, AmbiguousPairGoesToShiftJisOnStandardOutput) {
    settingsForTests().outputToStdout = 1;
    expectResults({
        {"E0 A1", {{0xE0, 0xA1}}, {1}},
        {"E0 cut, then A1", {{0xE0}, {0xA1}}, {0, 1}},
        {"E0 FD is still EUC", {{0xE0, 0xFD}}, {2}},
    });
}

TEST_F(KanjiDetection, KanaPairLookAhead) {
    const Bytes pair = {0xA4, 0xA2};
    const Bytes sjisPair = {0x88, 0x9F};
    // A sign further on settles the pair, but FF or FD stops the search, so a Shift-JIS pair
    // behind it no longer counts. Without a sign the run of kana bytes is tried as EUC: B4 D7 B0
    // leaves one byte over, and C4 D7 AF BC contains row 15 (AF minus A0), which is empty, so both
    // give 1. B6 C0 reads well either way and gives 6.
    expectResults({
        {"Shift-JIS pair follows", {join({pair, sjisPair})}, {1}},
        {"lead with a 41 trail", {join({pair, {0x88, 0x41}})}, {1}},
        {"lead without a trail", {join({pair, {0x88, 0x0A}})}, {2}},
        {"lead at the end of the buffer: 88 is no EUC byte", {join({pair, {0x88}})}, {1}},
        {"ESC $ B", {join({pair, {ESC, '$', 'B'}})}, {3}},
        {"ESC $ @", {join({pair, {ESC, '$', '@'}})}, {3}},
        {"ESC K", {join({pair, {ESC, 'K'}})}, {3}},
        {"ESC ( B, then a Shift-JIS pair", {join({pair, {ESC, '(', 'B'}, sjisPair})}, {1}},
        {"byte after ESC examined", {join({pair, {ESC}, sjisPair})}, {1}},
        {"byte after ESC $ examined", {join({pair, {ESC, '$'}, sjisPair})}, {1}},
        {"ESC ESC $ B", {join({pair, {ESC, ESC, '$', 'B'}})}, {3}},
        {"ESC at the end", {join({pair, {ESC}})}, {2}},
        {"ESC $ at the end", {join({pair, {ESC, '$'}})}, {2}},
        {"8E takes the byte after it; the scan goes on", {join({pair, {0x8E, 0x88, 0x41}})}, {1}},
        {"8E then a Shift-JIS pair", {join({pair, {0x8E, 0x41}, sjisPair})}, {1}},
        {"kana run then E0", {join({pair, repeat({0xA1}, 20), {0xE0}})}, {2}},
        {"kana run then a Shift-JIS pair", {join({pair, {0xA1, 0xA1}, sjisPair})}, {1}},
        {"FF", {join({pair, {0x41, 0xFF}, sjisPair})}, {2}},
        {"FD", {join({pair, {0x41, 0xFD}, sjisPair})}, {2}},
        {"A0 passes", {join({pair, {0xA0}, sjisPair})}, {1}},
        {"80 passes", {join({pair, {0x80}, sjisPair})}, {1}},
        {"nothing decisive: hiragana in the EUC reading", {join({pair, text("plain")})}, {2}},
        {"nothing decisive: an EUC kanji or two half-width katakana", {join({{0xB6, 0xC0}, text("plain")})}, {6}},
        {"a katakana run that starts as no word", {join({{0xB0, 0xA1}, text("plain")})}, {2}},
        {"odd kana run: Shift-JIS", {join({{0xB4, 0xD7, 0xB0}, text(" plain")})}, {1}},
        {"kana run with a small kana: no EUC row", {join({{0xC4, 0xD7, 0xAF, 0xBC}, text(" plain")})}, {1}},
    });
}

TEST_F(KanjiDetection, LookAheadStopsAfter256Bytes) {
    const Bytes pair = {0xA4, 0xA2};
    const Bytes sjisPair = {0x88, 0x9F};
    // Distances count from the byte after the pair: 254 bytes of text put 88 at 255 and 9F at 256,
    // the last place the look-ahead reaches. With 255 bytes 9F is at 257, and the rows on both
    // sides of the limit expect the same result, so the limit must not change a verdict.
    expectResults({
        {"trail is the 256th byte", {join({pair, Bytes(254, 'a'), sjisPair})}, {1}},
        {"trail would be the 257th byte: the scan finds it", {join({pair, Bytes(255, 'a'), sjisPair})}, {1}},
        {"second bytes of pairs count", {join({pair, repeat({0x8E, 'a'}, 127), sjisPair})}, {1}},
        {"second bytes of pairs count, one more", {join({pair, repeat({0x8E, 'a'}, 127), {'a'}, sjisPair})}, {1}},
        {"B of ESC $ B is the 256th byte", {join({pair, Bytes(253, 'a'), {ESC, '$', 'B'}})}, {3}},
        {"B of ESC $ B would be the 257th byte", {join({pair, Bytes(254, 'a'), {ESC, '$', 'B'}})}, {3}},
        {"K of ESC K would be the 257th byte", {join({pair, Bytes(255, 'a'), {ESC, 'K'}})}, {3}},
        {"far beyond", {join({pair, Bytes(4000, 'a'), sjisPair})}, {1}},
        {"far beyond, nothing", {join({pair, Bytes(4000, 'a')})}, {2}},
    });
}

// A cut at the end of a buffer also puts off the verdict on an ambiguous pair: E0 A1 88 gives 0
// and the 0A after it gives 6, while E0 A1 alone gives 6 at once. An empty buffer drops the cut
// lead but keeps the flags, so 88, nothing, 40 does not make a pair.
TEST_F(KanjiDetection, SequencesCutByTheEndOfABuffer) {
    expectResults({
        {"ESC | $ B", {{ESC}, {'$', 'B'}}, {0, 3}},
        {"ESC | K", {{ESC}, {'K'}}, {0, 3}},
        {"ESC $ | B", {{ESC, '$'}, {'B'}}, {0, 3}},
        {"ESC $ | @", {{ESC, '$'}, {'@'}}, {0, 3}},
        {"ESC $ | A: the A is a plain byte", {{ESC, '$'}, {'A'}}, {0, 0}},
        {"ESC | $ | B", {{ESC}, {'$'}, {'B'}}, {0, 0, 3}},
        {"ESC | ( B", {{ESC}, {'(', 'B'}}, {0, 0}},
        {"ESC | byte examined", {{ESC}, {0x88, 0x9F}}, {0, 1}},
        {"88 | 9F", {{0x88}, {0x9F}}, {0, 1}},
        {"88 | 0A", {{0x88}, {0x0A}}, {0, 0}},
        {"88 | byte examined", {{0x88}, {0xFD, 0xFD}}, {0, 2}},
        {"8E | A1 reads as 8E A1", {{0x8E}, {0xA1}}, {0, 6}},
        {"8E | A1, then an EUC pair", {{0x8E}, {0xA1, 0xA4, 0xA2}}, {0, 2}},
        {"8E | 0A", {{0x8E}, {0x0A}}, {0, 0}},
        {"A4 | A2", {{0xA4}, {0xA2}}, {0, 2}},
        {"A4 | A2, look-ahead in the next buffer", {{0xA4}, {0xA2, 0x88, 0x9F}}, {0, 1}},
        {"A4 | E0", {{0xA4}, {0xE0}}, {0, 2}},
        {"A4 | 41", {{0xA4}, {0x41}}, {0, 0}},
        {"look-ahead ends with the buffer, which decides", {{0xA4, 0xA2, 0x88}, {0x9F}}, {1}},
        {"E0 | A1", {{0xE0}, {0xA1}}, {0, 6}},
        {"E0 | 40", {{0xE0}, {0x40}}, {0, 1}},
        {"E0 | FD", {{0xE0}, {0xFD}}, {0, 2}},
        {"E0 | 0A", {{0xE0}, {0x0A}}, {0, 0}},
        {"E0 A1 88 | 0A keeps the flag", {{0xE0, 0xA1, 0x88}, {0x0A}}, {0, 6}},
        {"E0 A1 88 | 9F", {{0xE0, 0xA1, 0x88}, {0x9F}}, {0, 1}},
        {"E0 A1 ESC | $ B", {{0xE0, 0xA1, ESC}, {'$', 'B'}}, {0, 3}},
        {"ambiguity decides at the end of the first buffer", {{0xE0, 0xA1}, {0x88, 0x9F}}, {6}},
        {"ASCII buffers", {text("ab"), text("cd"), text("ef")}, {0, 0, 0}},
        {"ASCII, then Shift-JIS", {text("ab"), {0x88, 0x9F}}, {0, 1}},
        {"an empty buffer forgets a cut lead", {{0x88}, {}, {0x40}}, {0, 0, 0}},
        {"an empty buffer keeps the flags", {{0xE0, 0xA1, 0x88}, {}, {0x0A}}, {0, 0, 6}},
    });
}

TEST_F(KanjiDetection, CarryAfterAnUndecidedBuffer) {
    struct CarryCase {
        const char* name;
        Bytes buffer;
        // 0 when no sequence is cut, otherwise the kind of start that is waiting. 8E has a state
        // apart from 88, because the byte after it may also make an EUC katakana.
        int pendingState;
        // A pair such as E0 A1 sets 1, and a pair such as 8E A1 sets 2.
        int ambiguityFlags;
    };
    const std::vector<CarryCase> cases = {
        {"ran to the end", text("abc"), 0, 0},
        {"after 88", {'a', 0x88}, 1, 0},
        {"after 8E", {'a', 0x8E}, 7, 0},
        {"after ESC (", {'a', ESC, '('}, 6, 0},
        {"after A4", {'a', 0xA4}, 2, 0},
        {"after FD", {'a', 0xFD}, 2, 0},
        {"after ESC", {'a', ESC}, 3, 0},
        {"after ESC $", {'a', ESC, '$'}, 4, 0},
        {"after E0", {'a', 0xE0}, 5, 0},
        {"cut after an ambiguous pair", {0xE0, 0xA1, 0xE0}, 5, 1},
        {"cut after 8E A1", {0x8E, 0xA1, 0x88}, 1, 2},
    };
    for (const CarryCase& c : cases) {
        fileCarry = xel::DetectionCarry{};
        // The last two cases need their cut lead: E0 A1 without one would return 6, and the buffer
        // would not be undecided.
        EXPECT_EQ(detectOnce(c.buffer), 0) << c.name;
        EXPECT_EQ(fileCarry.pendingState, c.pendingState) << c.name;
        EXPECT_EQ(fileCarry.ambiguityFlags, c.ambiguityFlags) << c.name;
    }
}

// Inputs whose result does not depend on where the buffers end: no ambiguous pair or kana
// look-ahead can meet a buffer end before the decisive sequence. (EUC half-width katakana are
// not among them: a first buffer that ends after one 8E pair cannot tell.)
struct SplitCase {
    const char* name;
    Bytes input;
    int result;
};

const std::vector<SplitCase> splitInvariantInputs = {
    {"ASCII", text("Nothing but ASCII, line after line.\r\n"), 0},
    {"JIS after ASCII", join({text("Date: "), jisSentence, text(" end")}), 3},
    {"Shift-JIS after ASCII", join({text("Memo: "), sjisSentence}), 1},
    {"EUC after ASCII", join({text("Memo: "), {0xBB, 0xFA}, eucSentence}), 2},
    {"EUC kana pairs", join({{0xA4, 0xA2, 0xA4, 0xA4, 0xA4, 0xA6}, text(" and more text")}), 2},
    {"ambiguous pair only", join({text("abc"), {0xE0, 0xA1}, text("xyz")}), 6},
    {"Shift-JIS after a cut-looking ESC", join({text("a"), {ESC, '(', 'B'}, sjisSentence}), 1},
};

// Needs first <= second <= input.size(). It clears the carry once and feeds up to three parts.
// Empty parts are passed over because detectKanjiCode would forget a lead cut before them, and the
// result would then depend on the split.
int detectSplit(const Bytes& input, std::size_t first, std::size_t second) {
    fileCarry = xel::DetectionCarry{};
    const std::vector<Bytes> buffers = {
        Bytes(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(first)),
        Bytes(input.begin() + static_cast<std::ptrdiff_t>(first), input.begin() + static_cast<std::ptrdiff_t>(second)),
        Bytes(input.begin() + static_cast<std::ptrdiff_t>(second), input.end()),
    };
    int result = 0;
    for (const Bytes& buffer : buffers) {
        if (buffer.empty()) continue;  // the callers never pass an empty buffer mid-file
        result = detectOnce(buffer);
        if (result != 0) break;
    }
    return result;
}

TEST_F(KanjiDetection, ResultDoesNotDependOnTheSplit) {
    for (const SplitCase& c : splitInvariantInputs) {
        // first may be 0 and second may be the full size, so the unsplit input and the cuts into
        // two are covered as well. The eight bytes of the ambiguous case give 45 splits.
        for (std::size_t first = 0; first <= c.input.size(); ++first) {
            for (std::size_t second = first; second <= c.input.size(); ++second) {
                ASSERT_EQ(detectSplit(c.input, first, second), c.result)
                    << c.name << ", buffers end at " << first << " and " << second;
            }
        }
    }
}

TEST_F(KanjiDetection, LookAheadEndsWithTheBuffer) {
    // Half-width katakana before a kanji: the look-ahead finds the kanji's Shift-JIS pair in one
    // buffer, but not when the buffer ends right after the kana pair.
    const Bytes katakanaThenKanji = {0xB6, 0xC0, 0xB6, 0xC5, 0x8A, 0xBF, 0x8E, 0x9A};
    EXPECT_EQ(detectSplit(katakanaThenKanji, katakanaThenKanji.size(), katakanaThenKanji.size()), 1);
    // The first buffer is just B6 C0, which reads well in both codes and gives 6, so the kanji is
    // not looked at.
    EXPECT_EQ(detectSplit(katakanaThenKanji, 2, katakanaThenKanji.size()), 6);
    // B6 alone is a cut lead. The second buffer begins with C0, which completes the pair, and the
    // look-ahead then reaches 8A BF in the same buffer.
    EXPECT_EQ(detectSplit(katakanaThenKanji, 1, katakanaThenKanji.size()), 1);
}

}  // namespace
