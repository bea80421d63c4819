// Writing JIS: runs of double-byte characters between the kanji-in and kanji-out escapes chosen
// by the options, and, in 7-bit mode, bytes from 0x80 up as their low 7 bits between SO and SI.
// Shared by the converters to JIS and by the one that writes JIS again.
//
// Every step returns false as soon as a write fails; the converter then stops at once, without
// closing a run or a shifted section.
#pragma once
#include <cstdint>

#include "convert/block_cursor.h"
#include "driver/run_settings.h"

namespace xel {

inline constexpr std::uint8_t shiftOut = 0x0E;  // SO
inline constexpr std::uint8_t shiftIn = 0x0F;   // SI

// The output state of one call: never both open at once in text written from Shift-JIS or EUC.
struct JisOutputState {
    bool kanjiMode = false;      // jisKanjiIn written, jisKanjiOut not yet
    bool outputShifted = false;  // 7-bit mode: SO written, SI not yet
    bool sevenBit = false;
    std::uint16_t kanjiIn = 0;
    std::uint16_t kanjiOut = 0;
};

inline JisOutputState startJisOutput() {
    JisOutputState state;
    state.sevenBit = runSettings.sevenBit != 0;
    state.kanjiIn = runSettings.jisKanjiIn;
    state.kanjiOut = runSettings.jisKanjiOut;
    return state;
}

// One byte under the 7-bit rule.
inline bool putJisByte(BlockCursor& cursor, JisOutputState& state, std::uint8_t byte) {
    if (!state.sevenBit) return storeByte(cursor, byte);
    if (byte >= 0x80) {
        if (!state.outputShifted) {
            if (!storeByte(cursor, shiftOut)) return false;
            state.outputShifted = true;
        }
        return storeByte(cursor, byte & 0x7F);
    }
    if (state.outputShifted) {
        if (!storeByte(cursor, shiftIn)) return false;
        state.outputShifted = false;
    }
    return storeByte(cursor, byte);
}

// One single-byte character: closes an open run first.
inline bool putJisSingle(BlockCursor& cursor, JisOutputState& state, std::uint8_t byte) {
    if (state.kanjiMode) {
        if (!storeEscape(cursor, state.kanjiOut)) return false;
        state.kanjiMode = false;
    }
    return putJisByte(cursor, state, byte);
}

// One double-byte character: closes a shifted section and opens a run first. The pair bytes go
// out as they are, in 7-bit mode too.
inline bool putJisPair(BlockCursor& cursor, JisOutputState& state, std::uint8_t first, std::uint8_t second) {
    if (!state.kanjiMode) {
        if (state.outputShifted) {
            if (!storeByte(cursor, shiftIn)) return false;
            state.outputShifted = false;
        }
        if (!storeEscape(cursor, state.kanjiIn)) return false;
        state.kanjiMode = true;
    }
    return storePair(cursor, first, second);
}

// The end of the input: closes what is open.
inline void endJisOutput(BlockCursor& cursor, JisOutputState& state) {
    if (state.kanjiMode && !storeEscape(cursor, state.kanjiOut)) return;
    if (state.outputShifted) storeByte(cursor, shiftIn);
}

// The end of the input right after the first byte of a double-byte character: that byte goes
// out unchanged, neither masked nor shifted, between the closing of a run and the SI.
inline void endJisOutput(BlockCursor& cursor, JisOutputState& state, std::uint8_t pending) {
    if (state.kanjiMode && !storeEscape(cursor, state.kanjiOut)) return;
    if (!storeByte(cursor, pending)) return;
    if (state.outputShifted) storeByte(cursor, shiftIn);
}

}  // namespace xel
