// The fast path of the converters: a run of single bytes that a converter passes on unchanged
// (ASCII text, mostly) is copied in bulk, eight bytes at a time, instead of byte by byte. The
// runner (stretch.h) copies it before a step, inside a stretch, so the byte that empties an input
// block or fills an output block still goes through takeByte or storeByte and every block change
// happens exactly as it does byte by byte.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "detect/byte_classes.h"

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
    return (byte < 0x80) & (byte != escapeByte) & (byte != shiftOut) & (byte != shiftIn);
}

// Copies plain bytes from input to output until a byte that is not plain or until end.
// flaggedBytesOf marks, in a word of eight input bytes, every byte that may not be plain (at
// least all that are not); isPlain decides for a single byte. All eight bytes of a word go out
// even where fewer are plain, so the output must have room for as many bytes as end allows;
// what lies past the plain ones is overwritten by the next output.
template <std::uint64_t (*flaggedBytesOf)(std::uint64_t), bool (*isPlain)(std::uint8_t)>
inline void copyPlainBytes(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
    // The byte is looked at first: in Japanese text a run is often a single comma or blank.
    while (input != end && isPlain(*input)) {
        if constexpr (std::endian::native == std::endian::little) {
            if (end - input >= 8) {
                std::uint64_t word;
                std::memcpy(&word, input, 8);
                std::memcpy(output, &word, 8);
                const std::uint64_t flagged = flaggedBytesOf(word);
                // A flagged byte that is plain after all (a line end in JIS text) goes on alone.
                const int plainCount = flagged == 0 ? 8 : std::max(std::countr_zero(flagged) / 8, 1);
                input += plainCount;
                output += plainCount;
                continue;
            }
        }
        *output++ = *input++;
    }
}

}  // namespace xel
