// Where a piece of input ends inside a character, as the conversions to and from UTF-8 cut their
// input into characters. Stream mode holds such a tail back and puts it in front of the next
// piece, so that a character split between two reads of a terminal converts whole.
#pragma once
#include <cstdint>

namespace xel {

// The number of bytes at the end of the piece that begin a character the piece does not
// complete, read in inputCode (Shift-JIS, EUC, UTF-8 or UTF-16) from a character's start; 0 when the
// piece ends on a character's end, and for every other code.
std::uint32_t cutCharacterLength(std::uint8_t inputCode, const std::uint8_t* piece, std::uint32_t count);

}  // namespace xel
