// The fast loops between UTF-8 and UTF-16 and between the two byte orders of UTF-16, over a
// stretch: ASCII sixteen bytes at a time, the characters of the Basic Multilingual Plane one at
// a time; a surrogate pair, a four-byte sequence and anything invalid are left to the step.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "convert/kernels/utf16_loops.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xel {

template <ByteOrder order>
inline void convertUtf8CharactersToUtf16(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
    const std::uint8_t* in = input;
    std::uint8_t* out = output;
    while (in < end) {
        const std::uint32_t first = in[0];
        if (first < 0x80) {
            if (end - in >= 16 && fast16::widenAscii<order>(in, out)) continue;
            fast16::storeUnit<order>(out, first);
            out += 2;
            ++in;
            continue;
        }
        const std::uint32_t second = in[1];
        if (first >= 0xE0 && first <= 0xEF) {
            const std::uint32_t third = in[2];
            const std::uint32_t low = first == 0xE0 ? 0xA0 : 0x80;   // overlong below U+0800
            const std::uint32_t high = first == 0xED ? 0x9F : 0xBF;  // surrogates
            if (second < low || second > high || (third & 0xC0) != 0x80) break;
            fast16::storeUnit<order>(out, ((first & 0x0F) << 12) | ((second & 0x3F) << 6) | (third & 0x3F));
            out += 2;
            in += 3;
            continue;
        }
        if (first < 0xC2 || first > 0xDF || (second & 0xC0) != 0x80) break;
        fast16::storeUnit<order>(out, ((first & 0x1F) << 6) | (second & 0x3F));
        out += 2;
        in += 2;
    }
    input = in;
    output = out;
}

template <ByteOrder order>
inline void convertUtf16CharactersToUtf8(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
    const std::uint8_t* in = input;
    std::uint8_t* out = output;
    while (in < end) {
        const std::uint32_t unit = fast16::loadUnit<order>(in);
        if (unit < 0x80) {
            if (end - in >= 32 && fast16::narrowAscii<order>(in, out)) continue;
            *out++ = static_cast<std::uint8_t>(unit);
            in += 2;
            continue;
        }
        if (unit < 0x800) {
            out[0] = static_cast<std::uint8_t>(0xC0 | (unit >> 6));
            out[1] = static_cast<std::uint8_t>(0x80 | (unit & 0x3F));
            out += 2;
            in += 2;
            continue;
        }
        if (unit >= highSurrogateFirst && unit < surrogateEnd) break;
        // The three bytes in one four-byte move (the output has room for four bytes a unit);
        // the fourth is overwritten next.
        const std::uint32_t sequence =
            (0xE0 | (unit >> 12)) | ((0x80 | ((unit >> 6) & 0x3F)) << 8) | ((0x80 | (unit & 0x3F)) << 16);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, &sequence, 4);
        } else {
            out[0] = static_cast<std::uint8_t>(sequence);
            out[1] = static_cast<std::uint8_t>(sequence >> 8);
            out[2] = static_cast<std::uint8_t>(sequence >> 16);
        }
        out += 3;
        in += 2;
    }
    input = in;
    output = out;
}

// Units outside the surrogates, eight at a time, their bytes swapped where the orders differ.
template <ByteOrder from, ByteOrder to>
inline void convertUtf16UnitsToUtf16(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
    const std::uint8_t* in = input;
    std::uint8_t* out = output;
#if defined(__SSE2__)
    // A surrogate has its high byte D8-DF: with the high byte where the order puts it.
    const __m128i mask = from == ByteOrder::little ? _mm_set1_epi16(static_cast<short>(0xF800))
                                                   : _mm_set1_epi16(static_cast<short>(0x00F8));
    const __m128i surrogate = from == ByteOrder::little ? _mm_set1_epi16(static_cast<short>(0xD800))
                                                        : _mm_set1_epi16(static_cast<short>(0x00D8));
    while (end - in >= 16) {
        __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, mask), surrogate)) != 0) break;
        if constexpr (from != to) units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
        in += 16;
        out += 16;
    }
#endif
    while (in < end) {
        const std::uint32_t unit = fast16::loadUnit<from>(in);
        if (unit >= highSurrogateFirst && unit < surrogateEnd) break;
        fast16::storeUnit<to>(out, unit);
        in += 2;
        out += 2;
    }
    input = in;
    output = out;
}

}  // namespace xel
