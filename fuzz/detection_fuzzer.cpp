// detectKanjiCode fed one input in pieces, cut at random places and byte by byte.
//
// A cut resumes the scan exactly where it stopped, through pendingState and the readings of both
// codes in the carry. Everything that a cut changes comes from the end of a buffer: the flags
// decide there, and the look-ahead after a kana pair stops there. So the result of a split is
// the result that detection gives for the input up to the end of the piece that decides, as if
// the input ended there; with no deciding piece it is the result for the whole input. The target
// checks exactly that, the shape of the carry after every call, that every call gives the result
// and leaves the carry of the plain rules in tests/properties/reference_detection.h, that the end
// of the text gives what those rules give, and that whatever the rules as they landed decided by
// a decisive sequence keeps its verdict.
//
// The UTF-8 test is fed the same pieces and held to a plain model: it decides at the first piece
// that completes a multi-byte character or holds a byte that cannot be UTF-8, and finds text
// only when that piece holds no such byte; two-byte text that reads as EUC too is text when that
// piece shows UTF-8 words (a letter between ASCII letters or a letter and a digit, an accented lowercase letter after
// one, two letters of one non-Latin alphabet in a row).
//
// Input: a settings byte (bit 0: output to standard output), two seed bytes for the cuts, text.
#include <algorithm>
#include <vector>

#include "detect/byte_classes.h"
#include "detect/kanji_detection.h"
#include "detect/utf8_text.h"
#include "driver/run_settings.h"
#include "fuzz_check.h"
#include "properties/reference_detection.h"
#include "support/settings_for_tests.h"

using namespace xel;

namespace {

// The detection carry of the text under test, and the policy the run's settings give.
DetectionCarry fileCarry;
DetectionPolicy policy() { return {runSettings.outputToStdout != 0}; }

}  // namespace

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint8_t detectFresh(const std::uint8_t* text, std::size_t count) {
    fileCarry = xel::DetectionCarry{};
    return detectKanjiCode(fileCarry, policy(), text, static_cast<std::uint32_t>(count));
}

bool isResult(std::uint8_t r) { return r <= 3 || r == 6; }

std::uint8_t predictSplit(const Bytes& text, const std::vector<std::size_t>& cuts) {
    for (std::size_t p : cuts) {
        const std::uint8_t r = detectFresh(text.data(), p);
        if (r != 0) return r;
    }
    return detectFresh(text.data(), text.size());
}

// Runs detection over the pieces, each in a buffer of its own exact size, as the callers do:
// in order, stopping at the first result that is not 0.
std::uint8_t detectSplit(const Bytes& text, const std::vector<std::size_t>& cuts) {
    fileCarry = xel::DetectionCarry{};
    reference::Carry plainCarry;
    reference::landed::Carry landedCarry;
    bool landedDone = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t end = i < cuts.size() ? cuts[i] : text.size();
        const Bytes piece(text.begin() + static_cast<std::ptrdiff_t>(start),
                          text.begin() + static_cast<std::ptrdiff_t>(end));
        const std::uint8_t flagsBefore = fileCarry.ambiguityFlags;
        const std::uint8_t r =
            detectKanjiCode(fileCarry, policy(), piece.data(), static_cast<std::uint32_t>(piece.size()));
        const std::uint8_t plain =
            reference::detect(plainCarry, piece.data(), piece.size(), runSettings.outputToStdout);
        FUZZ_CHECK(r == plain, "piece %zu of %zu bytes gave %u, the plain rules %u", i, piece.size(), r, plain);
        if (!landedDone) {
            bool decisive = false;
            const std::uint8_t landed = reference::landed::detect(landedCarry, piece.data(), piece.size(),
                                                                  runSettings.outputToStdout, decisive);
            FUZZ_CHECK(!decisive || r == landed, "a decisive verdict %u became %u", landed, r);
            landedDone = landed != 0;
        }
        if (r != 0) return r;
        const DetectionCarry carry = fileCarry;
        FUZZ_CHECK(carry.pendingState == plainCarry.pendingState && carry.ambiguityFlags == plainCarry.ambiguityFlags &&
                       carry.sjisLead == plainCarry.sjisLead && carry.eucBytesNeeded == plainCarry.eucBytesNeeded &&
                       carry.eucLead == plainCarry.eucLead && carry.readings == plainCarry.readings &&
                       carry.shiftRun == plainCarry.shiftRun,
                   "carry %u/%02X/%02X, the plain rules %u/%02X/%02X", carry.pendingState, carry.ambiguityFlags,
                   carry.readings, plainCarry.pendingState, plainCarry.ambiguityFlags, plainCarry.readings);
        FUZZ_CHECK(carry.pendingState <= 7, "pendingState %u", carry.pendingState);
        FUZZ_CHECK((carry.ambiguityFlags & ~0x3Fu) == 0, "ambiguityFlags %02X", carry.ambiguityFlags);
        FUZZ_CHECK((carry.ambiguityFlags & flagsBefore) == flagsBefore, "a flag was cleared");
        FUZZ_CHECK(carry.pendingState != 0 || (carry.ambiguityFlags & 7) == 0,
                   "a buffer ended uncut with pair flags %02X and returned 0", carry.ambiguityFlags);
        start = end;
    }
    for (const bool textEnds : {false, true}) {
        const std::uint8_t ended = endKanjiDetection(fileCarry, policy(), textEnds);
        const std::uint8_t plain = reference::endOfText(plainCarry, textEnds, runSettings.outputToStdout);
        FUZZ_CHECK(ended == plain, "the end of the text gave %u, the plain rules %u", ended, plain);
    }
    return 0;
}

// Where a strict UTF-8 reading of the text first completes a multi-byte character and where it
// first meets a byte that cannot stand there (text.size() when it does not): decoded code point
// by code point, judged by the code point's value.
struct Utf8Events {
    std::size_t firstCompleted;
    std::size_t firstInvalid;
};

Utf8Events plainUtf8Events(const Bytes& text) {
    Utf8Events events{text.size(), text.size()};
    std::size_t i = 0;
    while (i < text.size()) {
        const std::uint8_t lead = text[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || lead > 0xF4) {
            events.firstInvalid = i;
            return events;
        }
        const std::uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
        std::uint32_t point = 0;
        for (std::size_t k = 0; k < length; ++k) {
            if (i + k == text.size()) return events;  // cut by the end: valid so far
            const std::uint8_t next = text[i + k];
            point = k == 0 ? (lead & (0x7F >> length)) : (point << 6) | (next & 0x3F);
            // Valid so far when some ending of the sequence gives a code point in range.
            const std::uint32_t rest = static_cast<std::uint32_t>(length - 1 - k) * 6;
            const std::uint32_t smallest = point << rest;
            const std::uint32_t largest = smallest | ((1u << rest) - 1);
            const bool inRange =
                largest >= lowest[length] && smallest <= 0x10FFFF && !(smallest >= 0xD800 && largest <= 0xDFFF);
            if ((k > 0 && (next & 0xC0) != 0x80) || !inRange) {
                events.firstInvalid = i + k;
                return events;
            }
        }
        if (events.firstCompleted == text.size()) events.firstCompleted = i + length - 1;
        i += length;
    }
    return events;
}

// Whether valid UTF-8 text up to end reads as EUC as well: two-byte characters alone (no lead
// from E0 on, a cut one included), each with its second byte from A1 on, as an EUC pair has.
bool readsAsEucToo(const Bytes& text, std::size_t end) {
    for (std::size_t k = 0; k < end; ++k) {
        const std::uint8_t byte = text[k];
        if (byte >= 0xE0) return false;
        if (byte >= 0xC2 && k + 1 < end && text[k + 1] < 0xA1) return false;
        if (byte >= 0xC2) ++k;
    }
    return true;
}

bool isLetter(std::uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
bool isAlphanumeric(std::uint8_t b) { return isLetter(b) || (b >= '0' && b <= '9'); }
int alphabet(std::uint8_t lead) {
    return lead >= 0xD0 && lead <= 0xD3   ? 1
           : lead >= 0xD4 && lead <= 0xD6 ? 2
           : lead == 0xD7                 ? 3
           : lead >= 0xD8 && lead <= 0xDB ? 4
                                          : 0;
}

// UTF-8 words in text[start, end), the piece that decides.
bool showsUtf8Words(const Bytes& text, std::size_t start, std::size_t end) {
    for (std::size_t j = start + 1; j + 1 < end; ++j) {
        const std::uint8_t lead = text[j];
        if (lead < 0xC2 || lead > 0xDF) continue;
        if (j + 2 < end && isAlphanumeric(text[j - 1]) && isAlphanumeric(text[j + 2]) &&
            (isLetter(text[j - 1]) || isLetter(text[j + 2])))
            return true;
        if (lead == 0xC3 && text[j + 1] != 0xB7 && isLetter(text[j - 1])) return true;
        if (j >= start + 2 && alphabet(lead) != 0 && alphabet(text[j - 2]) == alphabet(lead)) return true;
        ++j;
    }
    return false;
}

void checkUtf8Split(const Bytes& text, const std::vector<std::size_t>& cuts) {
    const Utf8Events events = plainUtf8Events(text);
    const std::size_t decisive = std::min(events.firstCompleted, events.firstInvalid);
    Utf8Finding expected = utf8Undecided;
    fileCarry = xel::DetectionCarry{};
    Utf8Finding got = utf8Undecided;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= cuts.size() && got == utf8Undecided; ++i) {
        const std::size_t end = i < cuts.size() ? cuts[i] : text.size();
        if (expected == utf8Undecided && decisive < end) {
            const bool eucToo = readsAsEucToo(text, end) && !showsUtf8Words(text, start, end);
            expected = events.firstInvalid < end ? notUtf8 : eucToo ? utf8OrEuc : utf8Text;
        }
        const Bytes piece(text.begin() + static_cast<std::ptrdiff_t>(start),
                          text.begin() + static_cast<std::ptrdiff_t>(end));
        got = testUtf8Text(fileCarry, piece.data(), static_cast<std::uint32_t>(piece.size()));
        start = end;
    }
    FUZZ_CHECK(got == expected, "UTF-8 test over %zu pieces gave %u, expected %u", cuts.size() + 1, got, expected);
}

void checkSplit(const Bytes& text, const std::vector<std::size_t>& cuts) {
    checkUtf8Split(text, cuts);
    const std::uint8_t expected = predictSplit(text, cuts);
    const std::uint8_t got = detectSplit(text, cuts);
    FUZZ_CHECK(got == expected, "%zu bytes in %zu pieces gave %u, expected %u (first cut %zu)", text.size(),
               cuts.size() + 1, got, expected, cuts.empty() ? 0 : cuts[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    settingsForTests() = RunSettings{};
    settingsForTests().outputToStdout = data[0] & 1;
    fuzz::Generator generator(static_cast<std::uint64_t>(data[1] | (data[2] << 8)));
    const Bytes text(data + 3, data + size);

    const Bytes exact(text);
    const std::uint8_t whole = detectFresh(exact.data(), exact.size());
    FUZZ_CHECK(isResult(whole), "result %u", whole);
    checkUtf8Split(exact, {});

    fileCarry = xel::DetectionCarry{};
    fileCarry.pendingState = 3;
    FUZZ_CHECK(detectKanjiCode(fileCarry, policy(), exact.data(), 0) == 0 && fileCarry.pendingState == 0,
               "an empty buffer must give 0 and clear pendingState");

    if (text.size() < 2) return 0;
    for (int round = 0; round < 8; ++round) {
        std::vector<std::size_t> cuts;
        const std::size_t count = 1 + generator.below(std::min<std::size_t>(8, text.size() - 1));
        for (std::size_t i = 0; i < count; ++i) cuts.push_back(1 + generator.below(text.size() - 1));
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        checkSplit(text, cuts);
    }
    if (text.size() <= 512) {
        std::vector<std::size_t> everyByte;
        for (std::size_t p = 1; p < text.size(); ++p) everyByte.push_back(p);
        checkSplit(text, everyByte);
    }
    return 0;
}
