// The fast loops between UTF-16 and the other codes, over a stretch (stretch.h), where no block
// can change. The steps remain the definition of the result: a loop converts only what it
// converts exactly as the step does (ASCII, the characters of the tables, the Basic Multilingual
// Plane outside the surrogates) and leaves every other character, and the end of the stretch, to
// the step. ASCII goes sixteen bytes at a time, widened to units or narrowed from them.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "convert/jis_tables.h"
#include "convert/sjis_byte_tests.h"
#include "convert/unicode_forms.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xel {

namespace fast16 {

// A unit as one 16-bit move, its bytes swapped where the order is not the host's.
template <ByteOrder order>
inline std::uint32_t loadUnit(const std::uint8_t* input) {
    std::uint16_t unit;
    std::memcpy(&unit, input, 2);
    if ((order == ByteOrder::little) != (std::endian::native == std::endian::little))
        unit = static_cast<std::uint16_t>((unit << 8) | (unit >> 8));
    return unit;
}

template <ByteOrder order>
inline void storeUnit(std::uint8_t* output, std::uint32_t value) {
    auto unit = static_cast<std::uint16_t>(value);
    if ((order == ByteOrder::little) != (std::endian::native == std::endian::little))
        unit = static_cast<std::uint16_t>((unit << 8) | (unit >> 8));
    std::memcpy(output, &unit, 2);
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

inline std::uint16_t sjisPairBytesOf(std::uint16_t pointer) { return sjisPairBytes[pointer]; }
inline std::uint16_t eucPairBytesOf(std::uint16_t pointer) { return eucPairBytes[pointer]; }

}  // namespace fast16

// The pointer of a pair of the two-byte codes in two small tables of its bytes, so that the
// code point comes from index jis0208 (22 KiB) by one addition: the part of the first byte, or
// noPointer where it starts no pair, and the part of the second, or 0xFF where it ends none.
struct PointerParts {
    std::array<std::uint16_t, 256> first{};
    std::array<std::uint8_t, 256> second{};
};

constexpr PointerParts sjisPointerParts() {
    PointerParts parts;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        parts.first[byte] = isLeadByte(b) ? sjisPointer(b, 0x40) : noPointer;
        parts.second[byte] = isTrailByte(b) ? static_cast<std::uint8_t>(sjisPointer(0x81, b)) : 0xFF;
    }
    return parts;
}

constexpr PointerParts eucPointerParts() {
    PointerParts parts;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const bool inRange = byte >= 0xA1 && byte <= 0xFE;
        parts.first[byte] = inRange ? static_cast<std::uint16_t>((byte - 0xA1) * 94) : noPointer;
        parts.second[byte] = inRange ? static_cast<std::uint8_t>(byte - 0xA1) : 0xFF;
    }
    return parts;
}

inline constexpr PointerParts sjisParts = sjisPointerParts();
inline constexpr PointerParts eucParts = eucPointerParts();

// A two-byte code to UTF-16: ASCII, and the pairs that have a code point in index jis0208.
template <const PointerParts& parts, ByteOrder order>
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
        const std::uint16_t lead = parts.first[first];
        const std::uint8_t trail = parts.second[in[1]];
        if (lead == noPointer || trail == 0xFF) break;
        const std::uint16_t codePoint = jis0208CodePoints[lead + trail];
        if (codePoint == 0) break;
        fast16::storeUnit<order>(out, codePoint);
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
