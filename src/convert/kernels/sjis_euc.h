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

// Unsigned byte comparison, through the signed one with the high bit flipped.
inline __m128i above(__m128i x, int limit) {
    return _mm_cmpgt_epi8(_mm_xor_si128(x, bytes(0x80)), bytes(limit ^ 0x80));
}

// Bytes in [low, low + count): x - low below count, unsigned, with the flip of the high bit
// folded into the subtraction.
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
// 0x80 is a broken pair, whose two bytes stay as they are; a first byte closing the window is
// taken for a whole pair, and when the next window finds no EUC byte after it, it backs up.
inline simd::WindowBits eucWindowToSjis(__m128i text, __m128i, __m128i before, std::uint32_t carry,
                                        std::uint8_t* output) {
    using namespace simd;
    const std::uint32_t eucBytes = bitsOf(inRange(text, 0xA1, 0x5E));
    const std::uint32_t firstBytes = pairFirstBytes(eucBytes & ~carry);
    const __m128i leadLanes = lanesOf(firstBytes & ((eucBytes >> 1) | 0x8000));
    const __m128i trailLanes = shiftedLanes(leadLanes, carry);

    // Lead byte: (row + 1) / 2 + 0x70 with the row the byte less 0x80, which is (b + 1) / 2 + 0x30;
    // 0x40 more past 0x9F. The comparisons below are signed, right for bytes from 0x80 alone,
    // which is all the lanes they are used for.
    __m128i lead = _mm_add_epi8(_mm_avg_epu8(text, _mm_setzero_si128()), bytes(0x30));
    lead = _mm_add_epi8(lead, _mm_and_si128(_mm_cmpgt_epi8(lead, bytes(0x9F)), bytes(0x40)));
    // Trail byte, from the second byte c and the parity of the row before it: even rows give
    // c - 2, odd rows 0x5E less, and 0x5F less below 0xE0.
    const __m128i oddRow = _mm_cmplt_epi8(_mm_slli_epi16(before, 7), _mm_setzero_si128());  // bit 0 to bit 7
    const __m128i oddRowChange = _mm_add_epi8(_mm_cmplt_epi8(text, bytes(0xE0)), bytes(-0x5E));
    const __m128i trailChange = _mm_add_epi8(_mm_and_si128(oddRow, oddRowChange), bytes(-0x02));

    // Each lane is the text byte plus the change its place asks for, none outside pairs.
    const __m128i change =
        _mm_or_si128(_mm_and_si128(leadLanes, _mm_sub_epi8(lead, text)), _mm_and_si128(trailLanes, trailChange));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output), _mm_add_epi8(text, change));
    return {firstBytes, (bitsOf(text) | carry) & ~eucBytes};
}

// Shift-JIS to EUC (sjisPairToEuc, lane by lane). It cannot convert a byte that writes more than
// itself: a half-width kana byte or 0xFD-0xFF standing alone (0x8E first), or a second byte that
// cannot follow its lead byte (0x8F first); nor a pair with a lead byte F0-FC, which the table
// of the step converts.
inline simd::WindowBits sjisWindowToEuc(__m128i text, __m128i next, __m128i, std::uint32_t carry,
                                        std::uint8_t* output) {
    using namespace simd;
    const std::uint32_t leadBytes = bitsOf(inRange(_mm_xor_si128(text, bytes(0x20)), 0xA1, 0x3C));
    const __m128i trailLanes = _mm_andnot_si128(_mm_cmpeq_epi8(text, bytes(0x7F)), inRange(text, 0x40, 0xBD));
    // From 0x80, all but lead bytes, 0x80 and 0xA0: kana and 0xFD-0xFF.
    const std::uint32_t eightyOrA0 = bitsOf(_mm_cmpeq_epi8(_mm_and_si128(text, bytes(0xDF)), bytes(0x80)));
    const std::uint32_t kanaBytes = bitsOf(text) & ~leadBytes & ~eightyOrA0;
    const std::uint32_t firstBytes = pairFirstBytes(leadBytes & ~carry);
    const __m128i firstLanes = lanesOf(firstBytes);
    const std::uint32_t secondBytes = ((firstBytes << 1) | carry) & 0xFFFF;
    const std::uint32_t highLeads = bitsOf(above(text, 0xEF)) & leadBytes;
    const std::uint32_t cannot =
        (secondBytes & ~bitsOf(trailLanes)) | (kanaBytes & ~secondBytes) | (firstBytes & highLeads);

    // First EUC byte: (2 * lead) mod 128 + 0x1F, one more when the second byte is 0x9F or more
    // (the even row after the odd one), with bit 7 set.
    __m128i first = _mm_and_si128(_mm_add_epi8(text, text), bytes(0x7F));
    first = _mm_or_si128(_mm_sub_epi8(_mm_add_epi8(first, bytes(0x1F)), above(next, 0x9E)), bytes(0x80));
    // Second EUC byte: trail - 0x1F, one less from 0x80, 0x5E less in the even row, bit 7 set.
    // The cell is 0x21-0x7E for every second byte, so setting bit 7 is adding 0x80: the change
    // is 0x61, less one from 0x80, less 0x5E in the even row.
    const __m128i secondChange = _mm_add_epi8(_mm_add_epi8(_mm_cmplt_epi8(text, _mm_setzero_si128()), bytes(0x61)),
                                              _mm_and_si128(above(text, 0x9E), bytes(-0x5E)));

    // Each lane is the text byte plus the change its place asks for, none outside pairs.
    const __m128i change = _mm_or_si128(_mm_and_si128(firstLanes, _mm_sub_epi8(first, text)),
                                        _mm_and_si128(shiftedLanes(firstLanes, carry), secondChange));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output), _mm_add_epi8(text, change));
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
