// Shift-JIS and EUC into each other. Half-width katakana gain or lose the EUC single shift 0x8E;
// a Shift-JIS lead byte followed by a byte that cannot follow it travels in EUC as 0x8F and the
// two bytes, which the way back turns into the two bytes again.
#include "convert/block_cursor.h"
#include "convert/converters.h"
#include "convert/pair_arithmetic.h"
#include "convert/plain_run.h"
#include "detect/byte_classes.h"

namespace xel {

namespace {

constexpr std::uint8_t singleShift2 = 0x8E;
constexpr std::uint8_t singleShift3 = 0x8F;

// Returns at the end of the input or at the first failed write.
void convertSjisToEuc(BlockCursor& cursor) {
    for (;;) {
        const int byte = takeByte(cursor);
        if (byte == endOfInput) return;
        const auto lead = static_cast<std::uint8_t>(byte);
        if (lead < 0x80) {
            if (!storeByte(cursor, lead)) return;
            copyAsciiRun(cursor);
        } else if (isSjisLead(lead)) {
            const int next = takeByte(cursor);
            if (next == endOfInput) {
                storeByte(cursor, lead);
                return;
            }
            const auto trail = static_cast<std::uint8_t>(next);
            if (isSjisTrail(trail)) {
                const BytePair euc = sjisPairToEuc(lead, trail);
                if (!storePair(cursor, euc.first, euc.second)) return;
            } else {
                if (!storeByte(cursor, singleShift3) || !storePair(cursor, lead, trail)) return;
            }
        } else if (lead == 0x80 || lead == 0xA0) {
            if (!storeByte(cursor, lead)) return;
        } else {  // half-width katakana 0xA1-0xDF, and 0xFD-0xFF, which no pair holds
            if (!storePair(cursor, singleShift2, lead)) return;
        }
    }
}

void convertEucToSjis(BlockCursor& cursor) {
    for (;;) {
        const int byte = takeByte(cursor);
        if (byte == endOfInput) return;
        const auto first = static_cast<std::uint8_t>(byte);
        if (first < 0x80) {
            if (!storeByte(cursor, first)) return;
            copyAsciiRun(cursor);
        } else if (isEucByte(first)) {
            const int next = takeByte(cursor);
            if (next == endOfInput) {
                storeByte(cursor, first);
                return;
            }
            const auto second = static_cast<std::uint8_t>(next);
            if (isEucByte(second)) {
                const BytePair sjis = eucPairToSjis(first, second);
                if (!storePair(cursor, sjis.first, sjis.second)) return;
            } else {
                // A broken pair goes out as it came; its second byte is not looked at again.
                if (!storePair(cursor, first, second)) return;
            }
        } else if (first == singleShift2) {
            const int kana = takeByte(cursor);
            if (kana == endOfInput || !storeByte(cursor, static_cast<std::uint8_t>(kana))) return;
        } else if (first == singleShift3) {
            const int high = takeByte(cursor);
            if (high == endOfInput || !storeByte(cursor, static_cast<std::uint8_t>(high))) return;
            const int low = takeByte(cursor);
            if (low == endOfInput || !storeByte(cursor, static_cast<std::uint8_t>(low))) return;
        } else {  // 0x80-0x8D, 0x90-0xA0, 0xFF
            if (!storeByte(cursor, first)) return;
        }
    }
}

}  // namespace

void sjisToEuc() {
    startCursors();
    BlockCursor cursor = blockCursor;
    convertSjisToEuc(cursor);
    blockCursor = cursor;
    finishCursors();
}

void eucToSjis() {
    startCursors();
    BlockCursor cursor = blockCursor;
    convertEucToSjis(cursor);
    blockCursor = cursor;
    finishCursors();
}

}  // namespace xel
