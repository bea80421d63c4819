// The escapes of the JIS fast loops as words they store in one move: ESC, the intermediate byte
// when there is one, the final byte, little-endian, with their length beside them. The byte
// stored past the escape is overwritten by the next output.
#pragma once
#include <cstdint>

#include "convert/jis_output.h"
#include "convert/kernels/utf8_loops.h"

namespace xel::fast {

struct EscapeBytes {
    std::uint32_t bytes;
    std::uint32_t length;
};

constexpr EscapeBytes escapeBytesOf(std::uint16_t word) {
    const std::uint32_t intermediate = escapeIntermediate(word);
    const std::uint32_t final = escapeFinal(word);
    if (intermediate == 0) return {escapeByte | (final << 8), 2};
    return {escapeByte | (intermediate << 8) | (final << 16), 3};
}

// Needs room for four bytes at output.
inline void storeEscape(std::uint8_t*& output, EscapeBytes escape) {
    store4(output, escape.bytes);
    output += escape.length;
}

}  // namespace xel::fast
