// Detection of a file's Kanji code: a scan for the first byte sequence that only one of
// Shift-JIS, EUC and JIS produces, carried across buffers when a sequence is cut.
#include "detect/kanji_detection.h"

#include <algorithm>

#include "detect/byte_classes.h"
#include "driver/run_settings.h"

namespace xel {

DetectionCarry detectionCarry;

void clearDetectionCarry() { detectionCarry = DetectionCarry{}; }

std::uint32_t pendingSequenceLength() {
    constexpr std::uint8_t afterEscapeDollar = 4;
    const std::uint8_t state = detectionCarry.pendingState;
    return state == 0 ? 0 : state == afterEscapeDollar ? 2 : 1;
}

namespace {

// What the scan makes of the next byte. The values 1 to 5 are those kept in pendingState when
// a buffer ends inside a sequence; afterSingleShift is 0x8E seen in this buffer, which is
// resumed as any other Shift-JIS lead when the buffer ends right after it.
enum ScanState : std::uint8_t {
    freshByte = 0,
    afterSjisLead = 1,      // 0x81-0x9F (0x8E too, once cut)
    afterKanaRange = 2,     // 0xA1-0xDF or 0xFD-0xFE
    afterEscape = 3,        // ESC
    afterEscapeDollar = 4,  // ESC "$"
    afterHighLead = 5,      // 0xE0-0xFC
    afterSingleShift = 7,   // 0x8E
};

// ambiguityFlags
constexpr std::uint8_t sjisOrEucPair = 0x01;  // 0xE0-0xFC then 0xA1-0xFC
constexpr std::uint8_t kanaShiftPair = 0x02;  // 0x8E then 0xA1-0xDF

constexpr std::uint32_t kanaLookAheadLimit = 256;

// Two kana-range bytes in a row: one EUC character or two Shift-JIS half-width katakana.
// Looks through at most 256 of the bytes that follow, within the buffer, for a sign of the
// code; EUC unless something says otherwise.
KanjiCode resolveKanaPair(const std::uint8_t* following, std::uint32_t count) {
    const std::uint32_t end = std::min(count, kanaLookAheadLimit);
    std::uint32_t i = 0;
    while (i < end) {
        const std::uint8_t b = following[i++];
        if (b == escapeByte) {
            if (i == end) break;
            if (following[i] == 'K') return codeJis;
            if (following[i] == '$') {
                if (++i == end) break;
                if (following[i] == 'B' || following[i] == '@') return codeJis;
            }
            // The byte that did not match is looked at in its own right.
        } else if (b == singleShift2) {
            ++i;  // an EUC half-width katakana: its second byte tells nothing
        } else if (b >= 0x81 && b <= 0x9F) {
            if (i == end) break;
            if (isSjisTrail(following[i])) return codeSjis;
        } else if (b >= 0xE0) {
            return codeEuc;
        }
        // Everything else passes. A run of kana-range bytes passes too: the byte that ends it
        // decides EUC when it is 0xE0 or above, which the test above already does.
    }
    return codeEuc;
}

}  // namespace

KanjiCode detectKanjiCode(const std::uint8_t* buffer, std::uint32_t count) {
    DetectionCarry& carry = detectionCarry;
    if (count == 0) {
        carry.pendingState = 0;
        return codeUndetermined;
    }

    std::uint8_t state = carry.pendingState;
    std::uint8_t flags = carry.ambiguityFlags;
    std::uint32_t i = 0;
    for (;;) {
        if (state == freshByte) {
            // Fast path: ASCII and controls other than ESC decide nothing.
            while (i < count && buffer[i] < 0x80 && buffer[i] != escapeByte) ++i;
        }
        if (i == count) break;

        // A byte that does not continue the sequence in progress is not consumed: the state
        // returns to freshByte and the same byte goes through the scan again.
        const std::uint8_t b = buffer[i];
        switch (state) {
            case freshByte:
                ++i;
                if (b == escapeByte) {
                    state = afterEscape;
                } else if (b == singleShift2) {
                    state = afterSingleShift;
                } else if (b >= 0x81 && b <= 0x9F) {
                    state = afterSjisLead;
                } else if (isKanaByte(b) || b == 0xFD || b == 0xFE) {
                    state = afterKanaRange;
                } else if (b >= 0xE0 && b <= 0xFC) {
                    state = afterHighLead;
                }
                // 0x80, 0xA0 and 0xFF belong to nothing and pass.
                break;
            case afterEscape:
                if (b == 'K') return codeJis;
                if (b == '$') {
                    ++i;
                    state = afterEscapeDollar;
                } else {
                    state = freshByte;
                }
                break;
            case afterEscapeDollar:
                if (b == 'B' || b == '@') return codeJis;
                state = freshByte;
                break;
            case afterSingleShift:
                if (isKanaByte(b)) {
                    flags |= kanaShiftPair;
                    ++i;
                } else if (isSjisTrail(b)) {
                    return codeSjis;
                }
                state = freshByte;
                break;
            case afterSjisLead:
                if (isSjisTrail(b)) return codeSjis;
                state = freshByte;
                break;
            case afterKanaRange:
                if (b >= 0xE0 && b <= 0xFE) return codeEuc;
                if (isKanaByte(b)) return resolveKanaPair(buffer + i + 1, count - i - 1);
                state = freshByte;
                break;
            case afterHighLead:
                if (b >= 0xA1 && b <= 0xFC) {
                    flags |= sjisOrEucPair;
                    ++i;
                } else if (isSjisTrail(b)) {
                    return codeSjis;
                } else if (b == 0xFD || b == 0xFE) {
                    return codeEuc;
                }
                state = freshByte;
                break;
        }
    }

    carry.ambiguityFlags = flags;
    if (state != freshByte) {
        // Cut in the middle of a sequence: the next buffer takes it up.
        carry.pendingState = state == afterSingleShift ? std::uint8_t{afterSjisLead} : state;
        return codeUndetermined;
    }
    carry.pendingState = 0;
    if (flags & kanaShiftPair) return codeSjis;
    if (flags & sjisOrEucPair) return runSettings.outputToStdout ? codeSjis : codeUnidentified;
    return codeUndetermined;
}

// A decision inside the buffer returns without touching the carry; one at its end, by the flags,
// stores them (they are 0 before the call while nothing is decided: flags left at the end of a
// buffer decide there). A decision inside the buffer is made at the same byte in a longer one.
// Shift-JIS and JIS are decided by a sign that more bytes cannot undo; EUC may also be the answer
// of two kana-range bytes whose look-ahead (at most 256 bytes) found no sign, so it stands only
// when it is made within the first count - 257 bytes, its look-ahead then all within count.
KanjiCode settledKanjiCode(const std::uint8_t* buffer, std::uint32_t count) {
    const DetectionCarry saved = detectionCarry;
    if (saved.ambiguityFlags != 0) return codeUndetermined;
    const auto decideInside = [&](std::uint32_t length) {
        const KanjiCode code = detectKanjiCode(buffer, length);
        const bool inside = detectionCarry.ambiguityFlags == 0;
        detectionCarry = saved;
        return inside ? code : codeUndetermined;
    };
    const KanjiCode code = decideInside(count);
    if (code == codeSjis || code == codeJis) return code;
    constexpr std::uint32_t reach = kanaLookAheadLimit + 1;
    if (code != codeEuc || count <= reach) return codeUndetermined;
    return decideInside(count - reach) != codeUndetermined ? code : codeUndetermined;
}

}  // namespace xel
