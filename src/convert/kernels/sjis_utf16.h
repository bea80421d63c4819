// The fast loops between Shift-JIS and UTF-16, over a stretch: the shared loops of
// kernels/utf16_loops.h over the tables of Shift-JIS.
#pragma once
#include <cstdint>

#include "convert/jis_tables.h"
#include "convert/kernels/utf16_loops.h"

namespace xel {

template <ByteOrder order>
inline void convertSjisCharactersToUtf16(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
    convertPairCharactersToUtf16<sjisParts, order>(input, end, output);
}

template <ByteOrder order>
inline void convertUtf16CharactersToSjis(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
    convertUtf16CharactersToPairs<order, sjisPointerOf, fast16::sjisPairBytesOf, sjisPointerCount>(input, end, output);
}

}  // namespace xel
