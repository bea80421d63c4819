// The fast path of the converters: a run of single bytes that a converter passes on unchanged
// (ASCII text, mostly) is copied in bulk, eight bytes at a time, instead of byte by byte.
//
// The run stops at the end of the input block and one byte before the end of the output block,
// so the byte that empties the one or fills the other still goes through takeByte or storeByte
// and every block change happens exactly as it does byte by byte.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "convert/block_cursor.h"

namespace xel {

inline constexpr std::uint64_t highBitOfEachByte = 0x8080808080808080ULL;

// Bytes of a little-endian word that need a closer look: every byte from 0x80.
constexpr std::uint64_t highBytesOf(std::uint64_t word) { return word & highBitOfEachByte; }

// Every byte from 0x80 and every byte below 0x20. Adding 0x60 sets the high bit of a byte
// exactly when it is 0x20 or more; a carry can only come out of a byte that is itself flagged
// and only spoils bytes after it, so the first flagged byte is always right.
constexpr std::uint64_t highOrControlBytesOf(std::uint64_t word) {
    return (word | ~(word + 0x6060606060606060ULL)) & highBitOfEachByte;
}

constexpr bool isAsciiByte(std::uint8_t byte) { return byte < 0x80; }

// Roman JIS text that reads as itself: not 8-bit, not ESC, SO or SI.
constexpr bool isPlainRomanByte(std::uint8_t byte) {
    return byte < 0x80 && byte != 0x1B && byte != 0x0E && byte != 0x0F;
}

// Copies the plain bytes at the input to the output. flaggedBytesOf marks, in a word of eight
// input bytes, every byte that may not be plain (at least the ones that are not); isPlain decides
// for a single byte. Needs roomLeft of at least 1, which holds between calls.
template <std::uint64_t (*flaggedBytesOf)(std::uint64_t), bool (*isPlain)(std::uint8_t)>
inline void copyPlainRun(BlockCursor& cursor) {
    const std::uint32_t limit = std::min(cursor.bytesLeft, cursor.roomLeft - 1);
    const std::uint8_t* input = cursor.inputPosition;
    const std::uint8_t* const end = input + limit;
    std::uint8_t* output = cursor.outputPosition;
    while (input != end) {
        if constexpr (std::endian::native == std::endian::little) {
            if (end - input >= 8) {
                std::uint64_t word;
                std::memcpy(&word, input, 8);
                // All eight go out, as there is room for them; only the plain ones count, and
                // what lies past them is overwritten by the next output.
                std::memcpy(output, &word, 8);
                const std::uint64_t flagged = flaggedBytesOf(word);
                if (flagged == 0) {
                    input += 8;
                    output += 8;
                    continue;
                }
                const int plainCount = std::countr_zero(flagged) / 8;
                input += plainCount;
                output += plainCount;
            }
        }
        if (!isPlain(*input)) break;
        *output++ = *input++;
    }
    const auto copied = static_cast<std::uint32_t>(input - cursor.inputPosition);
    cursor.inputPosition = input;
    cursor.bytesLeft -= copied;
    cursor.outputPosition = output;
    cursor.roomLeft -= copied;
}

inline void copyAsciiRun(BlockCursor& cursor) { copyPlainRun<highBytesOf, isAsciiByte>(cursor); }

inline void copyPlainRomanRun(BlockCursor& cursor) {
    copyPlainRun<highOrControlBytesOf, isPlainRomanByte>(cursor);
}

}  // namespace xel
