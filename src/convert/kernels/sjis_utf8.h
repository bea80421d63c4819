// The fast loops between Shift-JIS and UTF-8, over a stretch: the shared loops of
// kernels/utf8_loops.h over the tables of that code.
#pragma once
#include <cstdint>

#include "convert/jis_tables.h"
#include "convert/kernels/utf8_loops.h"

namespace xel {

// Shift-JIS to UTF-8: the entry is 0 for a byte that is no lead and a pair without a character.
inline void convertSjisCharactersToUtf8(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
    convertPairCharactersToUtf8<sjisPairUtf8, sjisPairIndex>(input, end, output);
}

// UTF-8 to Shift-JIS.
inline void convertUtf8CharactersToSjis(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
    convertUtf8CharactersToPairs<sjisSequenceRowStart, sjisSequenceCells>(input, end, output);
}

}  // namespace xel
