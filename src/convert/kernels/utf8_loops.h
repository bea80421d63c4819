// What the fast loops between Shift-JIS or EUC and UTF-8 share (kernels/sjis_utf8.h,
// kernels/euc_utf8.h): they run over a stretch (stretch.h), where no block can change. The
// character steps remain the definition of the result: a fast loop converts only ASCII and the double-byte characters
// of the tables, exactly as the step does, and leaves every other character, and the end of the stretch, to the step.
//
// They gain over the step by reading the tables that give each character's bytes whole (the
// UTF-8 of a Shift-JIS pair by its two bytes, of an EUC pair by its pointer; the pair of a
// three-byte sequence by its bits), and by storing a character of UTF-8 with one four-byte move,
// the bytes past it overwritten by the next character. ASCII goes eight bytes at a time.
#pragma once
#include <cstdint>
#include <cstring>

#include "convert/jis_tables.h"
#include "convert/plain_run.h"

#include <bit>

namespace xel {

namespace fast {

inline void store2(std::uint8_t* output, std::uint16_t value) { std::memcpy(output, &value, 2); }
inline void store4(std::uint8_t* output, std::uint32_t value) { std::memcpy(output, &value, 4); }

// The ASCII at in, which starts with an ASCII byte: up to eight bytes in one move while end
// allows a whole word, else the one byte. The bytes moved past the ASCII are overwritten next.
inline void copyAscii(const std::uint8_t*& in, const std::uint8_t* end, std::uint8_t*& out) {
    if constexpr (std::endian::native == std::endian::little) {
        if (end - in >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in, 8);
            std::memcpy(out, &word, 8);
            const std::uint64_t flagged = highBytesOf(word);
            const int count = flagged == 0 ? 8 : std::countr_zero(flagged) / 8;
            in += count;
            out += count;
            return;
        }
    }
    *out++ = *in++;
}

// The pair of a three-byte UTF-8 sequence at input, from the rows of jis_tables.h, or 0 when the
// bytes are not one or its code point has no pair. The four bytes at input are taken as one
// word, the first in the low byte, which is one load on a little-endian host; the bits of the
// first two bytes find the row as they lie in the word, the low six of the third the cell. An
// overlong form lands in the empty rows below U+0800; a surrogate has no pair.
template <const std::uint16_t* rowStart, const std::uint16_t* cells>
inline std::uint16_t pairOfSequence(const std::uint8_t* input) {
    const std::uint32_t word = std::uint32_t{input[0]} | (std::uint32_t{input[1]} << 8) |
                               (std::uint32_t{input[2]} << 16) | (std::uint32_t{input[3]} << 24);
    if ((word & 0xC0C0F0u) != 0x8080E0u) return 0;
    return cells[rowStart[sequenceRowIndex(word)] + sequenceCell(word)];
}

}  // namespace fast

// A two-byte code to UTF-8: ASCII, and the pairs whose entry in the code's table is not 0 (the
// entry holds the UTF-8 bytes little-endian and their count in the top byte).
template <const std::uint32_t* pairUtf8, unsigned (*pairIndex)(std::uint8_t, std::uint8_t)>
inline void convertPairCharactersToUtf8(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
    const std::uint8_t* in = input;
    std::uint8_t* out = output;
    while (in < end) {
        const unsigned first = in[0];
        if (first < 0x80) {
            fast::copyAscii(in, end, out);
            continue;
        }
        const std::uint32_t utf8 = pairUtf8[pairIndex(in[0], in[1])];
        if (utf8 == 0) break;
        fast::store4(out, utf8);
        out += utf8 >> 24;
        in += 2;
    }
    input = in;
    output = out;
}

// UTF-8 to a two-byte code: ASCII, and the three-byte sequences of code points that have a pair
// in the code's sequence tables.
template <const std::uint16_t* rowStart, const std::uint16_t* cells>
inline void convertUtf8CharactersToPairs(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
    const std::uint8_t* in = input;
    std::uint8_t* out = output;
    while (in < end) {
        const unsigned first = in[0];
        if (first < 0x80) {
            fast::copyAscii(in, end, out);
            continue;
        }
        const std::uint16_t pair = fast::pairOfSequence<rowStart, cells>(in);
        if (pair == 0) break;
        fast::store2(out, pair);
        out += 2;
        in += 3;
    }
    input = in;
    output = out;
}

}  // namespace xel
