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

// A lead byte with whatever byte follows it, as the step reads it: the pair arithmetic, for all
// but the leads FA-FC, among which lie the IBM extensions that the step looks up.
inline JisPairRead sjisPairAsJis(const std::uint8_t* input) {
    const std::uint8_t lead = input[0];
    if (!isLeadByte(lead) || lead >= 0xFA) return {0, 0};
    const BytePair pair = sjisPairToJis(lead, input[1]);
    return {static_cast<std::uint16_t>(pair.first | (pair.second << 8)), 2};
}

// An EUC byte with whatever byte follows it, both less their high bit.
inline JisPairRead eucPairAsJis(const std::uint8_t* input) {
    if (!isEucByte(input[0])) return {0, 0};
    return {static_cast<std::uint16_t>((input[0] | (input[1] << 8)) & 0x7F7F), 2};
}

// A three-byte sequence of a character of JIS X 0208: its EUC pair from the sequence tables,
// less the high bits.
inline JisPairRead utf8SequenceAsJis(const std::uint8_t* input) {
    const std::uint16_t pair = pairOfSequence<eucSequenceRowStart, eucSequenceCells>(input);
    return {static_cast<std::uint16_t>(pair & 0x7F7F), 3};
}

}  // namespace fast

// readPair reads a character from a byte from 80h. The run lives in a local, which the stores
// through out cannot reach.
template <fast::JisPairRead (*readPair)(const std::uint8_t*)>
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
        fast::JisPairRead read = readPair(in);
        if (read.pair == 0) break;
        if (!kanji) {
            fast::storeEscape(out, kanjiIn);
            kanji = true;
        }
        do {
            fast::store2(out, read.pair);
            out += 2;
            in += read.length;
            if (in >= end || in[0] < 0x80) break;
            read = readPair(in);
        } while (read.pair != 0);
        if (in < end && in[0] >= 0x80) break;
    }
    state.kanjiMode = kanji;
    input = in;
    output = out;
}

}  // namespace xel
