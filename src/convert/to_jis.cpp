// Shift-JIS and EUC to JIS: runs of double-byte characters between the kanji-in and kanji-out
// escapes, single bytes as they are or, in 7-bit mode, bytes from 0x80 between SO and SI. An ESC
// in the input is an ordinary byte here.
#include "convert/block_cursor.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "convert/pair_arithmetic.h"
#include "convert/plain_run.h"
#include "detect/byte_classes.h"

namespace xel {

namespace {

constexpr std::uint8_t singleShift2 = 0x8E;
constexpr std::uint8_t singleShift3 = 0x8F;

// Returns at the end of the input or at the first failed write.
void convertSjisToJis(BlockCursor& cursor) {
    JisOutputState jis = startJisOutput();
    for (;;) {
        const int byte = takeByte(cursor);
        if (byte == endOfInput) {
            endJisOutput(cursor, jis);
            return;
        }
        const auto lead = static_cast<std::uint8_t>(byte);
        if (isSjisLead(lead)) {
            // Whatever follows a lead byte is its second byte, control bytes and ESC included.
            const int trail = takeByte(cursor);
            if (trail == endOfInput) {
                endJisOutput(cursor, jis, lead);
                return;
            }
            const BytePair pair = sjisPairToJis(lead, static_cast<std::uint8_t>(trail));
            if (!putJisPair(cursor, jis, pair.first, pair.second)) return;
        } else {
            if (!putJisSingle(cursor, jis, lead)) return;
            // Now in roman text with nothing shifted: ASCII that follows goes out as it is.
            if (lead < 0x80) copyAsciiRun(cursor);
        }
    }
}

void convertEucToJis(BlockCursor& cursor) {
    JisOutputState jis = startJisOutput();
    for (;;) {
        const int byte = takeByte(cursor);
        if (byte == endOfInput) {
            endJisOutput(cursor, jis);
            return;
        }
        const auto first = static_cast<std::uint8_t>(byte);
        if (isEucByte(first)) {
            const int second = takeByte(cursor);
            if (second == endOfInput) {
                endJisOutput(cursor, jis, first);
                return;
            }
            if (!putJisPair(cursor, jis, first & 0x7F, static_cast<std::uint8_t>(second) & 0x7F)) return;
        } else if (first == singleShift2) {
            // A dangling single shift at the end is dropped.
            const int kana = takeByte(cursor);
            if (kana == endOfInput) {
                endJisOutput(cursor, jis);
                return;
            }
            if (!putJisSingle(cursor, jis, static_cast<std::uint8_t>(kana))) return;
        } else if (first == singleShift3) {
            // The form of a broken Shift-JIS pair: its two bytes go out as a pair, high bits and
            // all. Cut short by the end, what was taken is dropped.
            const int high = takeByte(cursor);
            const int low = high == endOfInput ? endOfInput : takeByte(cursor);
            if (low == endOfInput) {
                endJisOutput(cursor, jis);
                return;
            }
            if (!putJisPair(cursor, jis, static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low))) return;
        } else {
            if (!putJisSingle(cursor, jis, first)) return;
            if (first < 0x80) copyAsciiRun(cursor);
        }
    }
}

}  // namespace

void sjisToJis() {
    startCursors();
    BlockCursor cursor = blockCursor;
    convertSjisToJis(cursor);
    blockCursor = cursor;
    finishCursors();
}

void eucToJis() {
    startCursors();
    BlockCursor cursor = blockCursor;
    convertEucToJis(cursor);
    blockCursor = cursor;
    finishCursors();
}

}  // namespace xel
