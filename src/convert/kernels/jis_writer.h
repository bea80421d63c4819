// The fast loops of the JIS writer from Shift-JIS, EUC and UTF-8, over a stretch (stretch.h),
// where no block can change: the steps of sjis_jis.h, euc_jis.h and jis_utf8.h remain the
// definition of the result.
//
// Text written as JIS is runs of ASCII and runs of double-byte characters, with an escape only
// where the kind changes: the loop copies ASCII eight bytes at a time, writes the kanji-out
// escape before it when a run is open and the kanji-in escape before the first pair of a run,
// and stores the pairs of a run with nothing between them. Each code gives the loop its
// double-byte characters; whatever else comes (kana, 8-bit bytes, characters outside JIS X 0208,
// malformed input), or a shifted section open in 7-bit mode, is left to the step.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>

#include "convert/jis_output.h"
#include "convert/jis_tables.h"
#include "convert/kernels/jis_escapes.h"
#include "convert/kernels/plain_windows.h"
#include "convert/kernels/sjis_euc.h"
#include "convert/kernels/utf8_loops.h"
#include "convert/pair_arithmetic.h"
#include "convert/plain_run.h"
#include "convert/sjis_byte_tests.h"
#include "detect/byte_classes.h"

namespace xel {

namespace fast {

// A double-byte character read at the input: its JIS pair (the first byte low) and the bytes it
// takes, or a pair of 0 where the step must convert it.
struct JisPairRead {
    std::uint16_t pair;
    std::uint32_t length;
};

#if defined(__SSE2__)
// What a window of sixteen bytes that starts at a character boundary holds for the writer: the
// bytes of its double-byte characters, their first bytes, and the bytes it cannot take.
struct WriterLanes {
    std::uint32_t pairBytes;
    std::uint32_t firstBytes;
    std::uint32_t cannot;
};

// The number of bytes of whole pairs at the start of a window, from the bits of the lanes that
// may be first bytes and of those that may be second bytes, every even lane a first byte.
inline std::uint32_t bytesOfWholePairs(std::uint32_t firsts, std::uint32_t seconds) {
    const std::uint32_t pairs = firsts & (seconds >> 1) & 0x5555u;
    return static_cast<std::uint32_t>(std::countr_zero((~pairs & 0x5555u) | 0x10000u));
}
#endif

// Each code gives the loop its double-byte characters: read takes one at a byte from 80h, and
// with SSE2 window converts sixteen bytes at once, every even lane a first byte, stores them
// all and returns how many bytes of whole pairs they start with.

// Shift-JIS: a lead byte with whatever byte follows it, as the step reads it, by the pair
// arithmetic for all but the leads FA-FC, among which lie the IBM extensions that the step
// looks up. The window takes the leads 81-9F and E0-EF with second bytes 40-7E and 80-FC.
struct SjisPairsAsJis {
    static JisPairRead read(const std::uint8_t* input) {
        const std::uint8_t lead = input[0];
        if (!isLeadByte(lead) || lead >= 0xFA) return {0, 0};
        const BytePair pair = sjisPairToJis(lead, input[1]);
        return {static_cast<std::uint16_t>(pair.first | (pair.second << 8)), 2};
    }
#if defined(__SSE2__)
    // sjisPairToEuc lane by lane, without the high bits: the first byte (2 * lead) mod 128 + 1Fh,
    // one more when the second byte is 9Fh or more; the second byte less 1Fh, one more from 80h,
    // 5Eh more from 9Fh.
    static __m128i pairsAsJis(__m128i text) {
        using namespace simd;
        const __m128i secondOfPair = _mm_srli_epi16(text, 8);
        __m128i first = _mm_and_si128(_mm_add_epi8(text, text), bytes(0x7F));
        first = _mm_sub_epi8(_mm_add_epi8(first, bytes(0x1F)), above(secondOfPair, 0x9E));
        const __m128i second =
            _mm_add_epi8(text, _mm_add_epi8(_mm_add_epi8(_mm_cmplt_epi8(text, _mm_setzero_si128()), bytes(-0x1F)),
                                            _mm_and_si128(above(text, 0x9E), bytes(-0x5E))));
        const __m128i firstLanes = _mm_set1_epi16(0x00FF);
        return _mm_or_si128(_mm_and_si128(firstLanes, first), _mm_andnot_si128(firstLanes, second));
    }
    static std::uint32_t leadBytes(__m128i text) {
        using namespace simd;
        return bitsOf(inRange(_mm_xor_si128(text, bytes(0x20)), 0xA1, 0x2F));
    }
    static std::uint32_t trailBytes(__m128i text) {
        using namespace simd;
        return bitsOf(_mm_andnot_si128(_mm_cmpeq_epi8(text, bytes(0x7F)), inRange(text, 0x40, 0xBD)));
    }
    static std::uint32_t window(const std::uint8_t* input, std::uint8_t* output) {
        const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output), pairsAsJis(text));
        return bytesOfWholePairs(leadBytes(text), trailBytes(text));
    }
    // A pair is a lead byte 81-9F or E0-EF and the byte after it, when that is a second byte;
    // any other byte from 80h is the step's (a pair that closes the window is looked at by the
    // next). The window is converted whole into converted,
    // lane by lane as sjisPairToJis converts a pair, and the segments are read from there.
    static WriterLanes lanes(const std::uint8_t* input, std::uint32_t carry, std::uint8_t* converted) {
        using namespace simd;
        const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + 1));
        const std::uint32_t firsts = pairFirstBytes(leadBytes(text) & ~carry);
        const std::uint32_t seconds = ((firsts << 1) | carry) & 0xFFFF;
        const std::uint32_t pairBytes = firsts | seconds;
        const std::uint32_t cannot = (seconds & ~trailBytes(text)) | (bitsOf(text) & ~pairBytes);
        const __m128i firstLanes = lanesOf(firsts);
        const __m128i secondLanes = shiftedLanes(firstLanes, carry);
        __m128i first = _mm_and_si128(_mm_add_epi8(text, text), bytes(0x7F));
        first = _mm_sub_epi8(_mm_add_epi8(first, bytes(0x1F)), above(next, 0x9E));
        const __m128i second =
            _mm_add_epi8(text, _mm_add_epi8(_mm_add_epi8(_mm_cmplt_epi8(text, _mm_setzero_si128()), bytes(-0x1F)),
                                            _mm_and_si128(above(text, 0x9E), bytes(-0x5E))));
        const __m128i pairs = _mm_or_si128(_mm_and_si128(firstLanes, first), _mm_and_si128(secondLanes, second));
        _mm_store_si128(reinterpret_cast<__m128i*>(converted),
                        _mm_or_si128(pairs, _mm_andnot_si128(_mm_or_si128(firstLanes, secondLanes), text)));
        return {pairBytes, firsts, cannot};
    }
    static __m128i segment(const std::uint8_t*, const std::uint8_t* converted, std::uint32_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(converted + at));
    }
#endif
};

// EUC: a byte A1-FE with whatever byte follows it, both less their high bit. The window takes
// pairs of two such bytes.
struct EucPairsAsJis {
    static JisPairRead read(const std::uint8_t* input) {
        if (!isEucByte(input[0])) return {0, 0};
        return {static_cast<std::uint16_t>((input[0] | (input[1] << 8)) & 0x7F7F), 2};
    }
#if defined(__SSE2__)
    static std::uint32_t window(const std::uint8_t* input, std::uint8_t* output) {
        using namespace simd;
        const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output), _mm_and_si128(text, bytes(0x7F)));
        const std::uint32_t eucBytes = bitsOf(inRange(text, 0xA1, 0x5E));
        return bytesOfWholePairs(eucBytes, eucBytes);
    }
    // A pair is an EUC byte and the byte after it, as the step takes it; a byte from 80h that is
    // no EUC byte is the step's. Every byte is its own less the high bit, so the window is
    // converted as the segments are read.
    static WriterLanes lanes(const std::uint8_t* input, std::uint32_t carry, std::uint8_t*) {
        using namespace simd;
        const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input));
        const std::uint32_t eucBytes = bitsOf(inRange(text, 0xA1, 0x5E));
        const std::uint32_t firsts = pairFirstBytes(eucBytes & ~carry);
        const std::uint32_t seconds = ((firsts << 1) | carry) & 0xFFFF;
        return {firsts | seconds, firsts, bitsOf(text) & ~eucBytes};
    }
    static __m128i segment(const std::uint8_t* input, const std::uint8_t*, std::uint32_t at) {
        return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(input + at)), simd::bytes(0x7F));
    }
#endif
};

// UTF-8: a three-byte sequence of a character of JIS X 0208, its EUC pair from the sequence
// tables less the high bits. No window: the sequences do not line up with lanes.
struct Utf8SequencesAsJis {
    static JisPairRead read(const std::uint8_t* input) {
        const std::uint16_t pair = pairOfSequence<eucSequenceRowStart, eucSequenceCells>(input);
        return {static_cast<std::uint16_t>(pair & 0x7F7F), 3};
    }
#if defined(__SSE2__)
    static std::uint32_t window(const std::uint8_t*, std::uint8_t*) { return 0; }
#endif
};

// The pairs of a run from input on; stops at a byte below 80h or at a character that Code does
// not take.
template <class Code, bool hasWindow>
inline void convertPairRun(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
    const std::uint8_t* in = input;
    std::uint8_t* out = output;
#if defined(__SSE2__)
    if constexpr (hasWindow) {
        while (end - in >= 16) {
            const std::uint32_t count = Code::window(in, out);
            in += count;
            out += count;
            if (count != 16) break;
        }
    }
#endif
    while (in < end && in[0] >= 0x80) {
        const JisPairRead read = Code::read(in);
        if (read.pair == 0) break;
        store2(out, read.pair);
        out += 2;
        in += read.length;
    }
    input = in;
    output = out;
}

#if defined(__SSE2__)
// The writer sixteen bytes at a time, a window after the other at a fixed step, so that the
// work of one overlaps that of the next: only the kind of the last byte and whether a pair
// closes the window pass from one to the next. A window is cut where the kind changes, ASCII or
// pairs, into segments, each stored whole with the escape before it; the stores past a
// segment's bytes are overwritten by what follows. The loop stops before a window holding a byte
// the code cannot take, leaving it to the rest of the writer; where a pair closed the window
// before, it backs up to the pair's first byte, which that window wrote after the kanji-in
// escape if one was due: every first byte the windows take starts a pair for the rest of the
// writer and the step too. The two escapes are of one length, 2 or 3 bytes.
template <class Code, std::uint32_t length>
inline void convertJisWindows(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output, bool& kanji,
                              EscapeBytes kanjiIn, EscapeBytes kanjiOut) {
    const std::uint8_t* in = input;
    std::uint8_t* out = output;
    std::uint32_t kind = kanji ? 1 : 0;  // of the byte before the window: 1 in a run of pairs
    std::uint32_t carry = 0;             // byte 0 of the window is the second byte of a pair
    alignas(16) std::uint8_t converted[32];
    const auto store = [](std::uint8_t* at, __m128i bytes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes); };
    // Segments are read up to 31 bytes on.
    while (end - in >= 32) {
        const WriterLanes lanes = Code::lanes(in, carry, converted);
        if (lanes.cannot != 0) break;
        const std::uint32_t changes = (lanes.pairBytes ^ ((lanes.pairBytes << 1) | kind)) & 0xFFFF;
        const std::uint32_t enter = kind != 0 ? kanjiOut.bytes : kanjiIn.bytes;
        const std::uint32_t leave = kind != 0 ? kanjiIn.bytes : kanjiOut.bytes;
        const auto segment = [&](std::uint32_t at) { return Code::segment(in, converted, at); };
        // Up to four changes, each at its place or past the window (16).
        std::uint32_t left = changes;
        const auto t0 = static_cast<std::uint32_t>(std::countr_zero(left | 0x10000u));
        left &= left - 1;
        const auto t1 = static_cast<std::uint32_t>(std::countr_zero(left | 0x10000u));
        left &= left - 1;
        const auto t2 = static_cast<std::uint32_t>(std::countr_zero(left | 0x10000u));
        left &= left - 1;
        const auto t3 = static_cast<std::uint32_t>(std::countr_zero(left | 0x10000u));
        left &= left - 1;
        std::uint32_t escapes = 0;
        if (left == 0) [[likely]] {
            store(out, segment(0));
            store4(out + t0, enter);
            store(out + t0 + length, segment(t0));
            store4(out + t1 + length, leave);
            store(out + t1 + 2 * length, segment(t1));
            store4(out + t2 + 2 * length, enter);
            store(out + t2 + 3 * length, segment(t2));
            store4(out + t3 + 3 * length, leave);
            store(out + t3 + 4 * length, segment(t3));
            escapes = (t0 >> 4 ^ 1) + (t1 >> 4 ^ 1) + (t2 >> 4 ^ 1) + (t3 >> 4 ^ 1);
        } else {
            std::uint32_t from = 0;
            for (left = changes; left != 0; left &= left - 1) {
                const auto at = static_cast<std::uint32_t>(std::countr_zero(left));
                store(out + from + escapes * length, segment(from));
                store4(out + at + escapes * length, (escapes & 1) == 0 ? enter : leave);
                ++escapes;
                from = at;
            }
            store(out + from + escapes * length, segment(from));
        }
        out += 16 + length * escapes;
        in += 16;
        kind = lanes.pairBytes >> 15;
        carry = lanes.firstBytes >> 15;
    }
    if (carry != 0) {
        // The pair that closed the last window goes to the rest of the writer whole; its first
        // byte is written again, in the run the window left open.
        --in;
        --out;
    }
    kanji = kind != 0;
    input = in;
    output = out;
}
#endif

}  // namespace fast

// The run lives in a local, which the stores through out cannot reach.
template <class Code, bool hasWindow>
inline void convertCharactersToJis(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output,
                                   JisOutputState& state) {
    if (state.outputShifted) return;
    const fast::EscapeBytes kanjiIn = fast::escapeBytesOf(state.kanjiIn);
    const fast::EscapeBytes kanjiOut = fast::escapeBytesOf(state.kanjiOut);
    const std::uint8_t* in = input;
    std::uint8_t* out = output;
    bool kanji = state.kanjiMode;
#if defined(__SSE2__)
    if constexpr (hasWindow) {
        if (kanjiIn.length == 3 && kanjiOut.length == 3) {
            fast::convertJisWindows<Code, 3>(in, end, out, kanji, kanjiIn, kanjiOut);
        } else if (kanjiIn.length == 2 && kanjiOut.length == 2) {
            fast::convertJisWindows<Code, 2>(in, end, out, kanji, kanjiIn, kanjiOut);
        }
    }
#endif
    while (in < end) {
        if (in[0] < 0x80) {
            if (kanji) {
                fast::storeEscape(out, kanjiOut);
                kanji = false;
            }
            fast::copyAsciiRun(in, end, out);
            continue;
        }
        // The kanji-in escape goes out first and counts only when a pair follows it.
        std::uint8_t* runOutput = out;
        if (!kanji) fast::storeEscape(runOutput, kanjiIn);
        const std::uint8_t* const runStart = in;
        fast::convertPairRun<Code, hasWindow>(in, end, runOutput);
        if (in == runStart) break;
        out = runOutput;
        kanji = true;
        if (in < end && in[0] >= 0x80) break;
    }
    state.kanjiMode = kanji;
    input = in;
    output = out;
}

}  // namespace xel
