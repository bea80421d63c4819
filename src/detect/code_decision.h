// The one decision of a file's input code over the buffers read for it, for a named file and for
// the pieces of stream mode alike: the UTF-8 test goes first, and what detectKanjiCode finds
// meanwhile counts only once the test has given up on UTF-8, or the range read for detection has
// ended without a decision (a UTF-8 text read as Shift-JIS or EUC would be garbled).
#pragma once
#include <cstdint>

#include "detect/kanji_detection.h"
#include "detect/utf8_text.h"

namespace xel {

// One decision in progress: the file's detection carry, the policy of the run, and what each test
// has found so far.
struct CodeSearch {
    DetectionCarry& carry;
    DetectionPolicy policy;
    Utf8Finding utf8 = utf8Undecided;
    KanjiCode kanjiCode = codeUndetermined;
};

// Whether the buffer is the last one read for the decision for now: the last block of a file's
// detection range ends it; a piece of stream mode ends it unless a UTF-8 sequence is cut at its
// end, which the next piece completes.
enum class SearchRange : std::uint8_t { goesOn, endsHere, endsUnlessCut };

// Looks at one more buffer, continuing from the DetectionCarry. Returns the input code decided: codeUtf8,
// codeUnidentified where the text reads as UTF-8 and as EUC alike (/IW or /IE decides), the code detectKanjiCode found,
// or codeUndetermined while nothing is decided.
KanjiCode searchCode(CodeSearch& search, const std::uint8_t* buffer, std::uint32_t count, SearchRange range);

// The code searchCode gives for the buffer that begins with these count bytes, whatever follows
// them in it and whatever its range: the UTF-8 test has given up on UTF-8 (a byte that cannot
// stand in UTF-8 stays so) and Kanji detection has settled (settledKanjiCode). codeUndetermined
// while the rest of the buffer may still change it. Changes nothing.
KanjiCode settledCode(const CodeSearch& search, const std::uint8_t* buffer, std::uint32_t count);

}  // namespace xel
