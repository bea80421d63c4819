// JIS read into Shift-JIS or EUC, or written again as JIS with the escapes and the 7-bit form
// that the options chose. One reader serves all three: it recognises the kanji-in and kanji-out
// escapes, ESC ( I (after which bytes 21h-5Fh are half-width katakana A1h-DFh, until the next
// kanji-in or kanji-out), SO and SI, and the pairs of a kanji run; the target decides what each
// of these writes. Escapes it does not recognise are passed on.
//
// Shared by the three converters from JIS (sjis_jis.cpp, euc_jis.cpp, jis_jis.cpp).
#pragma once
#include "convert/conversion_state.h"
#include "convert/jis_output.h"
#include "convert/kernels/jis_reader.h"
#include "convert/pair_arithmetic.h"
#include "convert/stretch.h"

namespace xel {

namespace jis_reading {

// Kanji-in: ESC $ B, ESC $ @, ESC K. Kanji-out: ESC ( J, ESC ( B, ESC ( H, ESC H.
constexpr bool isKanjiInFinal(int byte) { return byte == 'B' || byte == '@'; }
constexpr bool isKanjiOutFinal(int byte) { return byte == 'J' || byte == 'B' || byte == 'H'; }

// The reader's state is the converter's: jis.kanjiMode is the input's (inside a kanji run), and
// when JIS is written again the output's run follows it exactly; inputShifted (SO read, SI not
// yet) makes bytes stand for bytes with the high bit set, kanaMode (ESC ( I read) bytes 21h-5Fh
// for kana A1h-DFh.

// SO and SI: always when JIS is written again, else in 7-bit mode.
template <Target target>
constexpr bool recognisesShifts(const ConversionState& state) {
    return target == Target::jis || state.jis.sevenBit;
}

template <Target target, class Access>
bool onKanjiIn(Access& out, JisOutputState& jis) {
    if constexpr (target == Target::jis) {
        // SI before the escape, also inside a run; a kanji-in inside a run writes nothing more.
        if (jis.outputShifted) {
            if (!out.put(shiftIn)) return false;
            jis.outputShifted = false;
        }
        if (!jis.kanjiMode && !putEscapeWord(out, jis.kanjiIn)) return false;
    }
    jis.kanjiMode = true;
    return true;
}

template <Target target, class Access>
bool onKanjiOut(Access& out, JisOutputState& jis) {
    if constexpr (target == Target::jis) {
        if (jis.kanjiMode && !putEscapeWord(out, jis.kanjiOut)) return false;
    }
    jis.kanjiMode = false;
    return true;
}

// A byte of roman text, the shift already applied.
template <Target target, class Access>
bool putRomanByte(Access& out, JisOutputState& jis, std::uint8_t byte) {
    if constexpr (target == Target::sjis) {
        return out.put(byte);
    } else if constexpr (target == Target::euc) {
        return byte >= 0x80 ? out.putPair(singleShift2, byte) : out.put(byte);
    } else {
        return putJisByte(out, jis, byte);
    }
}

// A control byte or the space inside a kanji run; the run stays open.
template <Target target, class Access>
bool putRunControl(Access& out, ConversionState& state, std::uint8_t byte) {
    if constexpr (target == Target::jis) {
        return putJisByte(out, state.jis, state.inputShifted ? byte | 0x80 : byte);
    } else {
        return out.put(byte);
    }
}

template <Target target, class Access>
bool putRunPair(Access& out, std::uint8_t first, std::uint8_t second) {
    // A pair cut by a control byte goes out unchanged, as does every pair when JIS is rewritten.
    if (target == Target::jis || second < 0x21) return out.putPair(first, second);
    if constexpr (target == Target::sjis) {
        const BytePair sjis = jisPairToSjis(first, second);
        return out.putPair(sjis.first, sjis.second);
    } else {
        return out.putPair(first | 0x80, second | 0x80);
    }
}

template <Target target, class Access>
void endInput(Access& out, JisOutputState& jis) {
    if constexpr (target == Target::jis) endJisOutput(out, jis);
}

// The input ended right after the first byte of a pair.
template <Target target, class Access>
void endInputAfter(Access& out, JisOutputState& jis, std::uint8_t pending) {
    if constexpr (target == Target::jis) {
        endJisOutput(out, jis, pending);
    } else {
        out.put(pending);
    }
}

// An escape sequence cut by the end of the input: its bytes go out, then the end.
template <Target target, class Access>
void endInsideEscape(Access& out, JisOutputState& jis, int intermediate) {
    if (!out.put(escapeByte)) return;
    if (intermediate != 0 && !out.put(static_cast<std::uint8_t>(intermediate))) return;
    endInput<target>(out, jis);
}

// An escape sequence, its ESC read. The bytes taken after ESC are not looked at again: an ESC
// among them starts no new sequence.
template <Target target, class Access>
bool readEscape(Access& io, ConversionState& state) {
    JisOutputState& jis = state.jis;
    const int next = io.take();
    if (Access::canEnd && next == endOfInput) {
        endInsideEscape<target>(io, jis, 0);
        return false;
    }
    if (next == '$' || next == '(') {
        const int final = io.take();
        if (Access::canEnd && final == endOfInput) {
            endInsideEscape<target>(io, jis, next);
            return false;
        }
        if (next == '$' && isKanjiInFinal(final)) {
            state.kanaMode = false;
            return onKanjiIn<target>(io, jis);
        }
        if (next == '(' && (isKanjiOutFinal(final) || final == 'I')) {
            // ESC ( I ends a kanji run as the kanji-out escapes do, and starts the kana.
            state.kanaMode = final == 'I';
            return onKanjiOut<target>(io, jis);
        }
        return putEscapeWord(io, escapeWord(static_cast<std::uint8_t>(next), static_cast<std::uint8_t>(final)));
    }
    if (next == 'K' || next == 'H') {
        state.kanaMode = false;
        return next == 'K' ? onKanjiIn<target>(io, jis) : onKanjiOut<target>(io, jis);
    }
    // Passed on. EUC writes the byte by its roman rule, without the input shift.
    const auto other = static_cast<std::uint8_t>(next);
    if (!io.put(escapeByte)) return false;
    return target == Target::euc ? putRomanByte<Target::euc>(io, jis, other) : io.put(other);
}

// Converts one character or escape sequence; false at the end of the input or at a failed write.
template <Target target, class Access>
bool readJisCharacter(Access& io, ConversionState& state) {
    const int byte = io.take();
    if (Access::canEnd && byte == endOfInput) {
        endInput<target>(io, state.jis);
        return false;
    }
    if (byte == escapeByte) return readEscape<target>(io, state);

    const auto current = static_cast<std::uint8_t>(byte);
    if (state.jis.kanjiMode) {
        if (current < 0x21) return putRunControl<target>(io, state, current);
        // The first byte of a pair; anything may follow it, ESC included.
        const int second = io.take();
        if (Access::canEnd && second == endOfInput) {
            endInputAfter<target>(io, state.jis, current);
            return false;
        }
        return putRunPair<target>(io, current, static_cast<std::uint8_t>(second));
    }

    if (recognisesShifts<target>(state) && (current == shiftOut || current == shiftIn)) {
        state.inputShifted = current == shiftOut;
        return true;
    }
    if (state.inputShifted || (state.kanaMode && current >= 0x21 && current <= 0x5F)) {
        return putRomanByte<target>(io, state.jis, current | 0x80);
    }
    return putRomanByte<target>(io, state.jis, current);
}

}  // namespace jis_reading

// Sequences of at most 3 bytes (ESC "$" "B"). A byte writes at most 2: an 8-bit roman byte with
// its 0x8E, or with SO or SI, or a kanji-in of 2 bytes (ESC K) written as SI and 3. In roman text
// with nothing shifted on either side, plain bytes go out as they are; the fast loop takes the
// roman runs, the pairs of kanji runs and the escapes between them.
template <jis_reading::Target target>
struct JisReader {
    static constexpr std::uint32_t longest = 3;
    static constexpr std::uint32_t growth = 2;
    static constexpr StepStops stops = StepStops::never;
    static constexpr PlainRun plainRun = PlainRun::roman;
    static constexpr bool hasKernel = true;
    static constexpr bool skipsByteOrderMark = false;
    static bool takesPlainRun(const ConversionState& state) {
        return !state.jis.kanjiMode && !state.inputShifted && !state.kanaMode && !state.jis.outputShifted;
    }
    template <class Access>
    static bool step(Access& io, ConversionState& state) {
        return jis_reading::readJisCharacter<target>(io, state);
    }
    static void kernel(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output,
                       ConversionState& state) {
        convertJisRuns<target>(input, end, output, state);
    }
};

using JisToSjis = JisReader<jis_reading::Target::sjis>;
using JisToEuc = JisReader<jis_reading::Target::euc>;
using JisToJis = JisReader<jis_reading::Target::jis>;

}  // namespace xel
