// JIS read into Shift-JIS or EUC, or written again as JIS with the escapes and the 7-bit form
// that the options chose. One reader serves all three: it recognises the kanji-in and kanji-out
// escapes, SO and SI, and the pairs of a kanji run; the target decides what each of these writes.
// Escapes it does not recognise are passed on.
#include "convert/block_cursor.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "convert/pair_arithmetic.h"
#include "convert/plain_run.h"

namespace xel {

namespace {

enum class Target { sjis, euc, jis };

constexpr std::uint8_t singleShift2 = 0x8E;

// Kanji-in: ESC $ B, ESC $ @, ESC K. Kanji-out: ESC ( J, ESC ( B, ESC ( H, ESC H.
constexpr bool isKanjiInFinal(int byte) { return byte == 'B' || byte == '@'; }
constexpr bool isKanjiOutFinal(int byte) { return byte == 'J' || byte == 'B' || byte == 'H'; }

// In the reader, jis.kanjiMode is the input's state (inside a kanji run); when JIS is written
// again the output's run follows it exactly.

template <Target target>
bool onKanjiIn(BlockCursor& cursor, JisOutputState& jis) {
    if constexpr (target == Target::jis) {
        // SI before the escape, also inside a run; a kanji-in inside a run writes nothing more.
        if (jis.outputShifted) {
            if (!storeByte(cursor, shiftIn)) return false;
            jis.outputShifted = false;
        }
        if (!jis.kanjiMode && !storeEscape(cursor, jis.kanjiIn)) return false;
    }
    jis.kanjiMode = true;
    return true;
}

template <Target target>
bool onKanjiOut(BlockCursor& cursor, JisOutputState& jis) {
    if constexpr (target == Target::jis) {
        if (jis.kanjiMode && !storeEscape(cursor, jis.kanjiOut)) return false;
    }
    jis.kanjiMode = false;
    return true;
}

// A byte of roman text, the shift already applied.
template <Target target>
bool putRomanByte(BlockCursor& cursor, JisOutputState& jis, std::uint8_t byte) {
    if constexpr (target == Target::sjis) {
        return storeByte(cursor, byte);
    } else if constexpr (target == Target::euc) {
        return byte >= 0x80 ? storePair(cursor, singleShift2, byte) : storeByte(cursor, byte);
    } else {
        return putJisByte(cursor, jis, byte);
    }
}

// A control byte or the space inside a kanji run; the run stays open.
template <Target target>
bool putRunControl(BlockCursor& cursor, JisOutputState& jis, bool inputShifted, std::uint8_t byte) {
    if constexpr (target == Target::jis) {
        return putJisByte(cursor, jis, inputShifted ? byte | 0x80 : byte);
    } else {
        return storeByte(cursor, byte);
    }
}

template <Target target>
bool putRunPair(BlockCursor& cursor, std::uint8_t first, std::uint8_t second) {
    // A pair cut by a control byte goes out unchanged, as does every pair when JIS is rewritten.
    if (target == Target::jis || second < 0x21) return storePair(cursor, first, second);
    if constexpr (target == Target::sjis) {
        const BytePair sjis = jisPairToSjis(first, second);
        return storePair(cursor, sjis.first, sjis.second);
    } else {
        return storePair(cursor, first | 0x80, second | 0x80);
    }
}

template <Target target>
void endInput(BlockCursor& cursor, JisOutputState& jis) {
    if constexpr (target == Target::jis) endJisOutput(cursor, jis);
}

// The input ended right after the first byte of a pair.
template <Target target>
void endInputAfter(BlockCursor& cursor, JisOutputState& jis, std::uint8_t pending) {
    if constexpr (target == Target::jis) {
        endJisOutput(cursor, jis, pending);
    } else {
        storeByte(cursor, pending);
    }
}

// An escape sequence cut by the end of the input: its bytes go out, then the end.
template <Target target>
void endInsideEscape(BlockCursor& cursor, JisOutputState& jis, int intermediate) {
    if (!storeByte(cursor, escapeByte)) return;
    if (intermediate != 0 && !storeByte(cursor, static_cast<std::uint8_t>(intermediate))) return;
    endInput<target>(cursor, jis);
}

// Returns at the end of the input or at the first failed write.
template <Target target>
void readJis(BlockCursor& cursor) {
    JisOutputState jis = startJisOutput();
    // Writing JIS again always knows SO and SI; the other two only in 7-bit mode.
    const bool shiftsRecognised = target == Target::jis || jis.sevenBit;
    bool inputShifted = false;  // SO read, SI not yet: bytes stand for bytes with the high bit set

    for (;;) {
        const int byte = takeByte(cursor);
        if (byte == endOfInput) {
            endInput<target>(cursor, jis);
            return;
        }

        if (byte == escapeByte) {
            // The bytes taken after ESC are not looked at again: an ESC among them is no new
            // sequence.
            const int next = takeByte(cursor);
            if (next == endOfInput) {
                endInsideEscape<target>(cursor, jis, 0);
                return;
            }
            if (next == '$' || next == '(') {
                const int final = takeByte(cursor);
                if (final == endOfInput) {
                    endInsideEscape<target>(cursor, jis, next);
                    return;
                }
                bool ok;
                if (next == '$' && isKanjiInFinal(final)) {
                    ok = onKanjiIn<target>(cursor, jis);
                } else if (next == '(' && isKanjiOutFinal(final)) {
                    ok = onKanjiOut<target>(cursor, jis);
                } else {
                    ok = storeEscape(cursor, escapeWord(static_cast<std::uint8_t>(next), static_cast<std::uint8_t>(final)));
                }
                if (!ok) return;
            } else if (next == 'K') {
                if (!onKanjiIn<target>(cursor, jis)) return;
            } else if (next == 'H') {
                if (!onKanjiOut<target>(cursor, jis)) return;
            } else {
                // Passed on. EUC writes the byte by its roman rule, without the input shift.
                const auto other = static_cast<std::uint8_t>(next);
                if (!storeByte(cursor, escapeByte)) return;
                const bool ok = target == Target::euc ? putRomanByte<Target::euc>(cursor, jis, other)
                                                      : storeByte(cursor, other);
                if (!ok) return;
            }
            continue;
        }

        const auto current = static_cast<std::uint8_t>(byte);
        if (jis.kanjiMode) {
            if (current < 0x21) {
                if (!putRunControl<target>(cursor, jis, inputShifted, current)) return;
                continue;
            }
            // The first byte of a pair; anything may follow it, ESC included.
            const int second = takeByte(cursor);
            if (second == endOfInput) {
                endInputAfter<target>(cursor, jis, current);
                return;
            }
            if (!putRunPair<target>(cursor, current, static_cast<std::uint8_t>(second))) return;
            continue;
        }

        if (shiftsRecognised && (current == shiftOut || current == shiftIn)) {
            inputShifted = current == shiftOut;
            continue;
        }
        if (inputShifted) {
            if (!putRomanByte<target>(cursor, jis, current | 0x80)) return;
            continue;
        }
        if (!putRomanByte<target>(cursor, jis, current)) return;
        // Roman text, nothing shifted on either side: plain bytes go out as they are.
        if (current < 0x80) copyPlainRomanRun(cursor);
    }
}

template <Target target>
void convertFromJis() {
    startCursors();
    BlockCursor cursor = blockCursor;
    readJis<target>(cursor);
    blockCursor = cursor;
    finishCursors();
}

}  // namespace

void jisToSjis() { convertFromJis<Target::sjis>(); }
void jisToEuc() { convertFromJis<Target::euc>(); }
void jisToJis() { convertFromJis<Target::jis>(); }

}  // namespace xel
