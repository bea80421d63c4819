// The fast loop of the JIS reader into Shift-JIS, EUC or JIS again, over a stretch (stretch.h),
// where no block can change: the step of jis_reader.h remains the definition of the result.
//
// JIS text is long runs between escapes: plain roman bytes, and the pairs of a kanji run. The
// loop copies the roman runs eight bytes at a time, converts the pairs whose two bytes are
// 21h-7Eh (the pair arithmetic, the high bits set, or the pair as it is), and takes the kanji-in
// and kanji-out escapes, writing the escapes the options chose where JIS is written again. It
// leaves everything else to the step: SO, SI and ESC ( I, 8-bit bytes, control bytes inside a
// run, pairs with a byte outside 21h-7Eh, escapes it does not know, and any state with a shift
// or kana open.
#pragma once
#include <cstdint>

#include "convert/conversion_state.h"
#include "convert/kernels/jis_escapes.h"
#include "convert/kernels/plain_windows.h"
#include "convert/kernels/sjis_euc.h"
#include "convert/kernels/utf8_loops.h"
#include "convert/pair_arithmetic.h"
#include "convert/plain_run.h"
#include "detect/byte_classes.h"

namespace xel {

namespace jis_reading {

enum class Target { sjis, euc, jis };

}  // namespace jis_reading

namespace fast {

constexpr bool isJisPairByte(unsigned byte) { return byte - 0x21u < 0x5Eu; }

// The pair first, second of a kanji run in the target code, the first byte low.
template <jis_reading::Target target>
inline std::uint16_t jisRunPair(std::uint8_t first, std::uint8_t second) {
    if constexpr (target == jis_reading::Target::sjis) {
        const BytePair sjis = jisPairToSjis(first, second);
        return static_cast<std::uint16_t>(sjis.first | (sjis.second << 8));
    } else if constexpr (target == jis_reading::Target::euc) {
        return static_cast<std::uint16_t>((first | (second << 8)) | 0x8080);
    } else {
        return static_cast<std::uint16_t>(first | (second << 8));
    }
}

#if defined(__SSE2__)

// Shift-JIS of sixteen bytes of JIS pairs, every even lane a first byte (eucPairToSjis lane by
// lane on the EUC pairs, which are the JIS pairs with the high bits set). The lead byte is
// (first + 1) / 2 + 30h, 40h more past 9Fh; the second byte is the second EUC byte less 2 after
// an even row, less 61h below E0h and 60h from there after an odd one. The comparisons are
// signed, right for bytes from 80h, which all are.
inline __m128i jisPairsToSjis(__m128i text) {
    using namespace simd;
    const __m128i euc = _mm_or_si128(text, bytes(0x80));
    __m128i lead = _mm_add_epi8(_mm_avg_epu8(euc, _mm_setzero_si128()), bytes(0x30));
    lead = _mm_add_epi8(lead, _mm_and_si128(_mm_cmpgt_epi8(lead, bytes(0x9F)), bytes(0x40)));
    // Bit 0 of each first byte to bit 7 of the second byte beside it.
    const __m128i oddRow = _mm_cmplt_epi8(_mm_slli_epi16(euc, 15), _mm_setzero_si128());
    const __m128i oddRowChange = _mm_add_epi8(_mm_cmplt_epi8(euc, bytes(0xE0)), bytes(-0x5E));
    const __m128i trail = _mm_add_epi8(euc, _mm_add_epi8(_mm_and_si128(oddRow, oddRowChange), bytes(-0x02)));
    const __m128i firstLanes = _mm_set1_epi16(0x00FF);
    return _mm_or_si128(_mm_and_si128(firstLanes, lead), _mm_andnot_si128(firstLanes, trail));
}

// The pairs at the start of sixteen bytes of a kanji run, the first byte of a pair at lane 0:
// all sixteen lanes converted and stored, and the number of bytes of whole pairs of 21h-7Eh
// before the first other byte returned.
template <jis_reading::Target target>
inline std::uint32_t convertJisPairWindow(const std::uint8_t* input, std::uint8_t* output) {
    using namespace simd;
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input));
    const std::uint32_t pairBytes = bitsOf(inRange(text, 0x21, 0x5E));
    const std::uint32_t count = static_cast<std::uint32_t>(std::countr_zero(~pairBytes)) & ~1u;
    __m128i converted = text;
    if constexpr (target == jis_reading::Target::sjis) {
        converted = jisPairsToSjis(text);
    } else if constexpr (target == jis_reading::Target::euc) {
        converted = _mm_or_si128(text, bytes(0x80));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output), converted);
    return count;
}

#endif  // __SSE2__

// The pairs of 21h-7Eh from input on, converted; stops at the first other byte.
template <jis_reading::Target target>
inline void convertJisPairs(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
    const std::uint8_t* in = input;
    std::uint8_t* out = output;
#if defined(__SSE2__)
    while (end - in >= 16) {
        const std::uint32_t count = convertJisPairWindow<target>(in, out);
        in += count;
        out += count;
        if (count != 16) break;
    }
#endif
    while (in < end && isJisPairByte(in[0]) && isJisPairByte(in[1])) {
        store2(out, jisRunPair<target>(in[0], in[1]));
        in += 2;
        out += 2;
    }
    input = in;
    output = out;
}

}  // namespace fast

// The mode lives in a local, which the stores through out cannot reach.
template <jis_reading::Target target>
inline void convertJisRuns(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output,
                           ConversionState& state) {
    constexpr bool writesJis = target == jis_reading::Target::jis;
    if (state.inputShifted || state.kanaMode || state.jis.outputShifted) return;
    const fast::EscapeBytes kanjiIn = fast::escapeBytesOf(state.jis.kanjiIn);
    const fast::EscapeBytes kanjiOut = fast::escapeBytesOf(state.jis.kanjiOut);
    const std::uint8_t* in = input;
    std::uint8_t* out = output;
    bool kanji = state.jis.kanjiMode;
    while (in < end) {
        if (in[0] == escapeByte) {
            // Every escape that the loop takes is at most three bytes, all inside the stretch.
            const unsigned after = in[1] | (unsigned{in[2]} << 8);
            bool opens;
            std::uint32_t length = 3;
            if (after == ('(' | 'B' << 8) || after == ('(' | 'J' << 8) || after == ('(' | 'H' << 8)) {
                opens = false;
            } else if (after == ('$' | 'B' << 8) || after == ('$' | '@' << 8)) {
                opens = true;
            } else if ((after & 0xFF) == 'K' || (after & 0xFF) == 'H') {
                opens = (after & 0xFF) == 'K';
                length = 2;
            } else {
                break;
            }
            if constexpr (writesJis) {
                // A kanji-in inside a run, or a kanji-out outside one, writes nothing.
                if (opens != kanji) fast::storeEscape(out, opens ? kanjiIn : kanjiOut);
            }
            kanji = opens;
            in += length;
            continue;
        }
        if (kanji) {
            fast::convertJisPairs<target>(in, end, out);
            if (in < end && in[0] != escapeByte) break;
            continue;
        }
        fast::copyRomanRun(in, end, out);
        if (in < end && in[0] != escapeByte) break;
    }
    state.jis.kanjiMode = kanji;
    input = in;
    output = out;
}

}  // namespace xel
