// Fast kernels of the Shift-JIS and EUC converters: sixteen bytes at a time with SSE2, over a
// stretch (stretch.h), where no block can change. The character steps of sjis_euc.cpp remain the
// definition of the result; a kernel converts only windows whose every character converts to as
// many bytes as it reads, and leaves everything else, and the end of the stretch, to the step.
//
// Both codes pair up alike. At a character boundary a byte of the pairing class (a Shift-JIS lead
// byte; an EUC byte 0xA1-0xFE) takes the byte after it, whatever that is, and any other byte
// stands alone. So in a window starting at a boundary, the first bytes of pairs are every other
// byte of each run of the pairing class, counted from the start of the run.
//
// A kernel takes the stretch sixteen bytes at a time, finds the first bytes of pairs, and
// converts every lane at once: as a first byte, as a second byte, or unchanged. At the first byte
// it cannot convert in place it stores the window, moves on over the whole characters before
// that byte, and leaves the rest to the step; bytes stored past that point are overwritten by
// whatever comes next. Without SSE2 the kernels convert nothing.
#pragma once
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xel {

inline constexpr std::uint32_t windowBytes = 16;

// The first bytes of pairs, for a window starting at a character boundary whose bit i is set
// when byte i is of the pairing class. Adding the start of each run that begins at an even
// position carries through that run and clears it, which sorts the runs by the parity of their
// start; the first bytes are the bits of that parity in each run.
constexpr std::uint32_t pairFirstBytes(std::uint32_t pairing) {
    constexpr std::uint32_t evenBits = 0x5555;
    const std::uint32_t runStarts = pairing & ~(pairing << 1);
    const std::uint32_t evenRuns = pairing & ~(pairing + (runStarts & evenBits));
    const std::uint32_t oddRuns = pairing & ~evenRuns;
    return (evenRuns & evenBits) | (oddRuns & ~evenBits);
}

// How many bytes of the window convert in place: those before the first that cannot, less a
// first byte of a pair left as the last, since its second byte lies past the cut.
constexpr std::uint32_t convertibleBytes(std::uint32_t firstBytes, std::uint32_t cannot) {
    std::uint32_t count = static_cast<std::uint32_t>(std::countr_zero(cannot | (1u << windowBytes)));
    if (count != 0 && ((firstBytes >> (count - 1)) & 1) != 0) --count;
    return count;
}

#if defined(__SSE2__)

namespace simd {

inline __m128i bytes(int value) { return _mm_set1_epi8(static_cast<char>(value)); }

// Unsigned byte comparisons, through the signed ones with the high bit flipped.
inline __m128i below(__m128i x, int limit) {
    return _mm_cmplt_epi8(_mm_xor_si128(x, bytes(0x80)), bytes(limit ^ 0x80));
}
inline __m128i above(__m128i x, int limit) {
    return _mm_cmpgt_epi8(_mm_xor_si128(x, bytes(0x80)), bytes(limit ^ 0x80));
}

// Bytes in [low, low + count): below(x - low, count), with the flip of the high bit folded into
// the subtraction.
inline __m128i inRange(__m128i x, int low, int count) {
    return _mm_cmplt_epi8(_mm_add_epi8(x, bytes(0x80 - low)), bytes(count ^ 0x80));
}

inline std::uint32_t bitsOf(__m128i lanes) { return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes)); }

// All-ones in lane i where bit i of mask is set: the low byte of the mask goes to lanes 0-7, the
// high byte to lanes 8-15, and each lane keeps its own bit.
inline __m128i lanesOf(std::uint32_t mask) {
    __m128i spread = _mm_cvtsi32_si128(static_cast<int>(mask));
    spread = _mm_unpacklo_epi8(spread, spread);
    spread = _mm_unpacklo_epi16(spread, spread);
    spread = _mm_shuffle_epi32(spread, 0x50);
    const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    return _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
}

// The lanes of mask one lane on, lane 0 set when carry is.
inline __m128i shiftedLanes(__m128i mask, std::uint32_t carry) {
    return _mm_or_si128(_mm_slli_si128(mask, 1), _mm_cvtsi32_si128(static_cast<int>(0xFF & (0u - carry))));
}

inline __m128i select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// What a window function found: the first bytes of pairs, and the bytes that it cannot convert
// in place, in which case only the part before them counts.
struct WindowBits {
    std::uint32_t firstBytes;
    std::uint32_t cannot;
};

// The windows of one kernel, sixteen bytes apart, until the end of the stretch or the first byte
// a window cannot convert. A pair may straddle two windows: carry says that byte 0 of the window
// is the second byte of a pair whose first byte closed the window before. The next window is
// loaded at a fixed step, so the work of one window overlaps that of the next; only carry passes
// from one to the other.
//
// convertWindow(text, next, before, carry, output) converts the sixteen bytes of text into
// output; next is text one byte on, before is text one byte back (byte 0 of before is valid
// only with carry). Where the kernel stops inside a pair, it backs up to the pair's first byte,
// whose output the step then writes again.
template <class ConvertWindow>
inline void convertWindows(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output,
                           ConvertWindow convertWindow) {
    std::uint32_t carry = 0;
    __m128i previous = _mm_setzero_si128();
    // Byte 16 of a window is read too: the second byte of a pair that closes it.
    while (end - input > static_cast<std::ptrdiff_t>(windowBytes)) {
        const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input));
        if (bitsOf(text) == 0 && carry == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(output), text);  // ASCII
        } else {
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + 1));
            const __m128i before = _mm_or_si128(_mm_slli_si128(text, 1), _mm_srli_si128(previous, 15));
            const WindowBits bits = convertWindow(text, next, before, carry, output);
            if (bits.cannot != 0) {
                const std::uint32_t count = convertibleBytes(bits.firstBytes, bits.cannot);
                if (count == 0) break;  // at the start of the window, or inside the pair before it
                input += count;
                output += count;
                return;
            }
            carry = bits.firstBytes >> (windowBytes - 1);
        }
        previous = text;
        input += windowBytes;
        output += windowBytes;
    }
    input -= carry;
    output -= carry;
}

}  // namespace simd

// EUC to Shift-JIS (eucPairToSjis, lane by lane). It cannot convert a byte from 0x80 that is
// not an EUC byte: 0x8E and 0x8F start longer characters. A first byte followed by a byte below
// 0x80 is a broken pair, whose two bytes stay as they are.
inline simd::WindowBits eucWindowToSjis(__m128i text, __m128i next, __m128i before, std::uint32_t carry,
                                  std::uint8_t* output) {
    using namespace simd;
    const std::uint32_t eucBytes = bitsOf(inRange(text, 0xA1, 0x5E));
    const std::uint32_t firstBytes = pairFirstBytes(eucBytes & ~carry);
    const __m128i leadLanes = lanesOf(firstBytes & bitsOf(inRange(next, 0xA1, 0x5E)));
    const __m128i trailLanes = shiftedLanes(leadLanes, carry & eucBytes);

    // Lead byte: (row + 1) / 2 + 0x70 with the row the byte less 0x80, which is (b + 1) / 2 + 0x30;
    // 0x40 more past 0x9F. The comparisons below are signed, right for bytes from 0x80 alone,
    // which is all the lanes they are used for.
    __m128i lead = _mm_add_epi8(_mm_avg_epu8(text, _mm_setzero_si128()), bytes(0x30));
    lead = _mm_add_epi8(lead, _mm_and_si128(_mm_cmpgt_epi8(lead, bytes(0x9F)), bytes(0x40)));
    // Trail byte, from the second byte c and the parity of the row before it: odd rows give
    // c - 0x61 below 0xE0 and c - 0x60 from it, even rows c - 2.
    const __m128i oddRow = _mm_cmplt_epi8(_mm_slli_epi16(before, 7), _mm_setzero_si128());  // bit 0 to bit 7
    const __m128i oddTrail = _mm_add_epi8(_mm_sub_epi8(text, bytes(0x60)), _mm_cmplt_epi8(text, bytes(0xE0)));
    const __m128i evenTrail = _mm_sub_epi8(text, bytes(0x02));
    const __m128i trail = select(oddRow, oddTrail, evenTrail);

    const __m128i result = select(leadLanes, lead, select(trailLanes, trail, text));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output), result);
    return {firstBytes, bitsOf(text) & ~eucBytes};
}

// Shift-JIS to EUC (sjisPairToEuc, lane by lane). It cannot convert a byte that writes more than
// itself: a half-width kana byte or 0xFD-0xFF standing alone (0x8E first), or a second byte that
// cannot follow its lead byte (0x8F first).
inline simd::WindowBits sjisWindowToEuc(__m128i text, __m128i next, __m128i, std::uint32_t carry, std::uint8_t* output) {
    using namespace simd;
    const std::uint32_t leadBytes = bitsOf(inRange(_mm_xor_si128(text, bytes(0x20)), 0xA1, 0x3C));
    const __m128i trailLanes = _mm_andnot_si128(_mm_cmpeq_epi8(text, bytes(0x7F)), inRange(text, 0x40, 0xBD));
    const std::uint32_t kanaBytes = bitsOf(_mm_or_si128(inRange(text, 0xA1, 0x3F), above(text, 0xFC)));
    const std::uint32_t firstBytes = pairFirstBytes(leadBytes & ~carry);
    const std::uint32_t secondBytes = ((firstBytes << 1) | carry) & 0xFFFF;
    const std::uint32_t cannot = (secondBytes & ~bitsOf(trailLanes)) | (kanaBytes & ~secondBytes);

    // First EUC byte: (2 * lead) mod 128 + 0x1F, one more when the second byte is 0x9F or more
    // (the even row after the odd one), with bit 7 set.
    __m128i first = _mm_and_si128(_mm_add_epi8(text, text), bytes(0x7F));
    first = _mm_or_si128(_mm_sub_epi8(_mm_add_epi8(first, bytes(0x1F)), above(next, 0x9E)), bytes(0x80));
    // Second EUC byte: trail - 0x1F, one less from 0x80, 0x5E less in the even row, bit 7 set.
    __m128i second = _mm_add_epi8(_mm_sub_epi8(text, bytes(0x1F)), _mm_cmplt_epi8(text, _mm_setzero_si128()));
    second = _mm_or_si128(_mm_sub_epi8(second, _mm_and_si128(above(text, 0x9E), bytes(0x5E))), bytes(0x80));

    const __m128i firstLanes = lanesOf(firstBytes);
    const __m128i result = select(firstLanes, first, select(shiftedLanes(firstLanes, carry), second, text));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output), result);
    return {firstBytes, cannot};
}

#endif  // __SSE2__

// The kernels over a stretch: input starts at a character boundary; no character starts at or
// after end, and the output has room for as many bytes as the input holds before end.
inline void convertEucPairsToSjis([[maybe_unused]] const std::uint8_t*& input, [[maybe_unused]] const std::uint8_t* end,
                                  [[maybe_unused]] std::uint8_t*& output) {
#if defined(__SSE2__)
    simd::convertWindows(input, end, output, eucWindowToSjis);
#endif
}

inline void convertSjisPairsToEuc([[maybe_unused]] const std::uint8_t*& input, [[maybe_unused]] const std::uint8_t* end,
                                  [[maybe_unused]] std::uint8_t*& output) {
#if defined(__SSE2__)
    simd::convertWindows(input, end, output, sjisWindowToEuc);
#endif
}

}  // namespace xel
