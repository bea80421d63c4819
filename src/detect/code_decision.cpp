#include "detect/code_decision.h"

namespace xel {

KanjiCode searchCode(CodeSearch& search, const std::uint8_t* buffer, std::uint32_t count, SearchRange range) {
    if (search.utf8 == utf8Undecided) search.utf8 = testUtf8Text(buffer, count);
    if (search.kanjiCode == codeUndetermined) search.kanjiCode = detectKanjiCode(buffer, count);
    if (search.utf8 == utf8Text) return codeUtf8;
    if (search.utf8 == utf8OrEuc) return codeUnidentified;
    const bool rangeEnds =
        range == SearchRange::endsHere || (range == SearchRange::endsUnlessCut && !isUtf8SequenceCut());
    // The end of the range: what the buffers have shown without a decisive sequence decides.
    if (rangeEnds && search.kanjiCode == codeUndetermined) {
        search.kanjiCode = endKanjiDetection(range == SearchRange::endsHere);
    }
    if (search.utf8 == notUtf8 || rangeEnds) return search.kanjiCode;
    return codeUndetermined;
}

}  // namespace xel
