// Writing JIS: runs of double-byte characters between the kanji-in and kanji-out escapes chosen
// by the options, and, in 7-bit mode, bytes from 0x80 up as their low 7 bits between SO and SI.
// Shared by the converters to JIS and by the one that writes JIS again.
//
// Each step writes through an Access of stretch.h and returns false as soon as a write fails; the
// converter then stops at once, without closing a run or a shifted section.
#pragma once
#include <cstdint>

#include "detect/byte_classes.h"

namespace xel {

// An escape word, as the options choose the kanji-in and kanji-out escapes (runSettings.jisKanjiIn
// and jisKanjiOut, handed to the converters in ConversionSettings): ESC, the intermediate byte when not 0 (low half),
// the final byte (high half).
inline constexpr std::uint16_t escapeWord(std::uint8_t intermediate, std::uint8_t final) {
    return static_cast<std::uint16_t>(intermediate | (final << 8));
}
inline constexpr std::uint8_t escapeIntermediate(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); }
inline constexpr std::uint8_t escapeFinal(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }

// The escape sequence of a word: ESC, the intermediate byte when it is not 0, the final byte.
template <class Access>
bool putEscapeWord(Access& out, std::uint16_t word) {
    if (!out.put(escapeByte)) return false;
    const std::uint8_t intermediate = escapeIntermediate(word);
    if (intermediate != 0 && !out.put(intermediate)) return false;
    return out.put(escapeFinal(word));
}

// The output state of one text: never both open at once in text written from Shift-JIS or EUC.
struct JisOutputState {
    bool kanjiMode = false;      // jisKanjiIn written, jisKanjiOut not yet
    bool outputShifted = false;  // 7-bit mode: SO written, SI not yet
    bool sevenBit = false;
    std::uint16_t kanjiIn = 0;
    std::uint16_t kanjiOut = 0;
};

// One byte under the 7-bit rule.
template <class Access>
bool putJisByte(Access& out, JisOutputState& state, std::uint8_t byte) {
    if (!state.sevenBit) return out.put(byte);
    if (byte >= 0x80) {
        if (!state.outputShifted) {
            if (!out.put(shiftOut)) return false;
            state.outputShifted = true;
        }
        return out.put(byte & 0x7F);
    }
    if (state.outputShifted) {
        if (!out.put(shiftIn)) return false;
        state.outputShifted = false;
    }
    return out.put(byte);
}

// One single-byte character: closes an open run first.
template <class Access>
bool putJisSingle(Access& out, JisOutputState& state, std::uint8_t byte) {
    if (state.kanjiMode) {
        if (!putEscapeWord(out, state.kanjiOut)) return false;
        state.kanjiMode = false;
    }
    return putJisByte(out, state, byte);
}

// One double-byte character: closes a shifted section and opens a run first. The pair bytes go
// out as they are, in 7-bit mode too.
template <class Access>
bool putJisPair(Access& out, JisOutputState& state, std::uint8_t first, std::uint8_t second) {
    if (!state.kanjiMode) {
        if (state.outputShifted) {
            if (!out.put(shiftIn)) return false;
            state.outputShifted = false;
        }
        if (!putEscapeWord(out, state.kanjiIn)) return false;
        state.kanjiMode = true;
    }
    return out.putPair(first, second);
}

// The end of the input: closes what is open.
template <class Access>
void endJisOutput(Access& out, JisOutputState& state) {
    if (state.kanjiMode && !putEscapeWord(out, state.kanjiOut)) return;
    if (state.outputShifted) out.put(shiftIn);
}

// The end of the input right after the first byte of a double-byte character: that byte goes
// out unchanged, neither masked nor shifted, between the closing of a run and the SI.
template <class Access>
void endJisOutput(Access& out, JisOutputState& state, std::uint8_t pending) {
    if (state.kanjiMode && !putEscapeWord(out, state.kanjiOut)) return;
    if (!out.put(pending)) return;
    if (state.outputShifted) out.put(shiftIn);
}

}  // namespace xel
