#include "detect/code_decision.h"

namespace xel {

KanjiCode searchCode(CodeSearch& search, const std::uint8_t* buffer, std::uint32_t count, SearchRange range) {
    if (search.utf8 == utf8Undecided) search.utf8 = testUtf8Text(search.carry, buffer, count);
    const bool kanjiOpen = search.kanjiCode == codeUndetermined;
    if (kanjiOpen) search.kanjiCode = detectKanjiCode(search.carry, search.policy, buffer, count);
    if (search.utf8 == utf8Text) return codeUtf8;
    if (search.utf8 == utf8OrEuc) return codeUnidentified;
    const bool rangeEnds =
        range == SearchRange::endsHere || (range == SearchRange::endsUnlessCut && !isUtf8SequenceCut(search.carry));
    // The end of the range: what the buffers have shown without a decisive sequence decides. At
    // the end of a file, a buffer that left the code open over a cut sequence (kana pairs decide
    // even then) ends in a lone lead, which may settle it.
    const bool textEnds = range == SearchRange::endsHere;
    const bool openAtTheEnd = kanjiOpen && textEnds && search.kanjiCode == codeUnidentified;
    if (rangeEnds && (search.kanjiCode == codeUndetermined || openAtTheEnd)) {
        search.kanjiCode = endKanjiDetection(search.carry, search.policy, textEnds);
    }
    if (search.utf8 == notUtf8 || rangeEnds) return search.kanjiCode;
    return codeUndetermined;
}

KanjiCode settledCode(const CodeSearch& search, const std::uint8_t* buffer, std::uint32_t count) {
    Utf8Finding utf8 = search.utf8;
    if (utf8 == utf8Undecided) {
        DetectionCarry trial = search.carry;
        utf8 = testUtf8Text(trial, buffer, count);
    }
    if (utf8 != notUtf8) return codeUndetermined;
    return search.kanjiCode != codeUndetermined ? search.kanjiCode
                                                : settledKanjiCode(search.carry, search.policy, buffer, count);
}

}  // namespace xel
