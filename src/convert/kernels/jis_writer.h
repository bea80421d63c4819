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
    static std::uint32_t window(const std::uint8_t* input, std::uint8_t* output) {
        using namespace simd;
        const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input));
        const std::uint32_t leads = bitsOf(inRange(_mm_xor_si128(text, bytes(0x20)), 0xA1, 0x2F));
        const std::uint32_t trails =
            bitsOf(_mm_andnot_si128(_mm_cmpeq_epi8(text, bytes(0x7F)), inRange(text, 0x40, 0xBD)));
        const __m128i secondOfPair = _mm_srli_epi16(text, 8);
        __m128i first = _mm_and_si128(_mm_add_epi8(text, text), bytes(0x7F));
        first = _mm_sub_epi8(_mm_add_epi8(first, bytes(0x1F)), above(secondOfPair, 0x9E));
        const __m128i second =
            _mm_add_epi8(text, _mm_add_epi8(_mm_add_epi8(_mm_cmplt_epi8(text, _mm_setzero_si128()), bytes(-0x1F)),
                                            _mm_and_si128(above(text, 0x9E), bytes(-0x5E))));
        const __m128i firstLanes = _mm_set1_epi16(0x00FF);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output),
                         _mm_or_si128(_mm_and_si128(firstLanes, first), _mm_andnot_si128(firstLanes, second)));
        return bytesOfWholePairs(leads, trails);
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
