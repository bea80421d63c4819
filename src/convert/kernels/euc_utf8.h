// The fast loops between EUC and UTF-8, over a stretch: the shared loops of
// kernels/utf8_loops.h over the tables of that code.
#pragma once
#include <cstdint>

#include "convert/jis_tables.h"
#include "convert/kernels/utf8_loops.h"

namespace xel {

// EUC to UTF-8: the entry is 0 unless both bytes are A1-FE and make a character of JIS X 0208.
inline void convertEucCharactersToUtf8(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
    convertPairCharactersToUtf8<eucPairUtf8, eucPairIndex>(input, end, output);
}

// UTF-8 to EUC: the pairs of JIS X 0208.
inline void convertUtf8CharactersToEuc(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
    convertUtf8CharactersToPairs<eucSequenceRowStart, eucSequenceCells>(input, end, output);
}

}  // namespace xel
