// The fast loops between UTF-16 and the other codes, over a stretch (stretch.h), where no block
// can change. The steps remain the definition of the result: a loop converts only what it
// converts exactly as the step does (ASCII, the characters of the tables, the Basic Multilingual
// Plane outside the surrogates) and leaves every other character, and the end of the stretch, to
// the step. ASCII goes sixteen bytes at a time, widened to units or narrowed from them.
#pragma once
#include <cstdint>
#include <cstring>

#include "convert/jis_tables.h"
#include "convert/unicode_forms.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xel {

namespace fast16 {

template <ByteOrder order>
inline std::uint32_t loadUnit(const std::uint8_t* input) {
    return order == ByteOrder::little ? std::uint32_t{input[0]} | (std::uint32_t{input[1]} << 8)
                                      : (std::uint32_t{input[0]} << 8) | std::uint32_t{input[1]};
}

template <ByteOrder order>
inline void storeUnit(std::uint8_t* output, std::uint32_t unit) {
    const auto low = static_cast<std::uint8_t>(unit);
    const auto high = static_cast<std::uint8_t>(unit >> 8);
    output[order == ByteOrder::little ? 0 : 1] = low;
    output[order == ByteOrder::little ? 1 : 0] = high;
}

// Sixteen ASCII bytes at in as sixteen units at out; false (nothing done) unless all sixteen
// are ASCII. end - in must be at least 16.
template <ByteOrder order>
inline bool widenAscii(const std::uint8_t*& in, std::uint8_t*& out) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    if (_mm_movemask_epi8(bytes) != 0) return false;
    const __m128i zero = _mm_setzero_si128();
    if constexpr (order == ByteOrder::little) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(bytes, zero));
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(zero, bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(zero, bytes));
    }
#else
    for (int i = 0; i < 16; ++i) {
        if (in[i] >= 0x80) return false;
    }
    for (int i = 0; i < 16; ++i) storeUnit<order>(out + 2 * i, in[i]);
#endif
    in += 16;
    out += 32;
    return true;
}

// Sixteen units of ASCII at in as sixteen bytes at out; false (nothing done) unless all are
// ASCII. end - in must be at least 32.
template <ByteOrder order>
inline bool narrowAscii(const std::uint8_t*& in, std::uint8_t*& out) {
#if defined(__SSE2__)
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    // Every unit below 80h: in little-endian the high byte 0 and the low byte below 80h.
    const __m128i limit = order == ByteOrder::little ? _mm_set1_epi16(static_cast<short>(0xFF80))
                                                     : _mm_set1_epi16(static_cast<short>(0x80FF));
    const __m128i flagged = _mm_or_si128(_mm_and_si128(first, limit), _mm_and_si128(second, limit));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(flagged, _mm_setzero_si128())) != 0xFFFF) return false;
    __m128i a = first;
    __m128i b = second;
    if constexpr (order == ByteOrder::big) {
        a = _mm_srli_epi16(a, 8);
        b = _mm_srli_epi16(b, 8);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
#else
    for (int i = 0; i < 16; ++i) {
        if (loadUnit<order>(in + 2 * i) >= 0x80) return false;
    }
    for (int i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(loadUnit<order>(in + 2 * i));
#endif
    in += 32;
    out += 16;
    return true;
}

// The code point of an entry of the pair tables (its UTF-8, two or three bytes little-endian,
// the count in the top byte).
inline std::uint32_t codePointOfEntry(std::uint32_t utf8) {
    if ((utf8 >> 24) == 3) return ((utf8 & 0x0F) << 12) | ((utf8 >> 2) & 0x0FC0) | ((utf8 >> 16) & 0x3F);
    return ((utf8 & 0x1F) << 6) | ((utf8 >> 8) & 0x3F);
}

inline std::uint16_t sjisPairBytesOf(std::uint16_t pointer) { return sjisPairBytes[pointer]; }
inline std::uint16_t eucPairBytesOf(std::uint16_t pointer) { return eucPairBytes[pointer]; }

}  // namespace fast16

// A two-byte code to UTF-16: ASCII, and the pairs whose entry in the code's table is not 0.
template <const std::uint32_t* pairUtf8, unsigned (*pairIndex)(std::uint8_t, std::uint8_t), ByteOrder order>
inline void convertPairCharactersToUtf16(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
    const std::uint8_t* in = input;
    std::uint8_t* out = output;
    while (in < end) {
        const unsigned first = in[0];
        if (first < 0x80) {
            if (end - in >= 16 && fast16::widenAscii<order>(in, out)) continue;
            fast16::storeUnit<order>(out, first);
            out += 2;
            ++in;
            continue;
        }
        const std::uint32_t utf8 = pairUtf8[pairIndex(in[0], in[1])];
        if (utf8 == 0) break;
        fast16::storeUnit<order>(out, fast16::codePointOfEntry(utf8));
        out += 2;
        in += 2;
    }
    input = in;
    output = out;
}

// UTF-16 to a two-byte code: ASCII, and the units of the Basic Multilingual Plane that have a
// pair below pointerLimit in the code's pointer table (pointerOf, pairBytes, as jis_tables.h).
template <ByteOrder order, std::uint16_t (*pointerOf)(std::uint32_t), std::uint16_t (*pairBytesOf)(std::uint16_t),
          std::uint16_t pointerLimit>
inline void convertUtf16CharactersToPairs(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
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
        const std::uint16_t pointer = pointerOf(unit);
        if (pointer >= pointerLimit) break;
        const std::uint16_t pair = pairBytesOf(pointer);
        std::memcpy(out, &pair, 2);
        out += 2;
        in += 2;
    }
    input = in;
    output = out;
}

}  // namespace xel
