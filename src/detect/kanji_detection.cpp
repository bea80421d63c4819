// Detection of a file's Kanji code: a scan for the first byte sequence that only one of
// Shift-JIS, EUC and JIS produces, carried across buffers when a sequence is cut. Where no such
// sequence comes, the pairs that both codes produce are noted in flags and decide at the end of
// the buffer, together with how the text reads in each code: a reading that meets a lone lead
// or a pair its code does not hold is not the text's code.
#include "detect/kanji_detection.h"

#include <algorithm>
#include <cstring>

#include "detect/byte_classes.h"

namespace xel {

namespace {

// What the scan makes of the next byte. The values 1 to 7 are those kept in pendingState when
// a buffer ends inside a sequence.
enum ScanState : std::uint8_t {
    freshByte = 0,
    afterSjisLead = 1,      // 0x81-0x9F other than 0x8E
    afterKanaRange = 2,     // 0xA1-0xDF or 0xFD-0xFE
    afterEscape = 3,        // ESC
    afterEscapeDollar = 4,  // ESC "$"
    afterHighLead = 5,      // 0xE0-0xFC
    afterEscapeParen = 6,   // ESC "("
    afterSingleShift = 7,   // 0x8E
};

// ambiguityFlags
constexpr std::uint8_t sjisOrEucPair = 0x01;   // 0xE0-0xFC then 0xA1-0xFC
constexpr std::uint8_t kanaShiftPair = 0x02;   // 0x8E then 0xA1-0xDF
constexpr std::uint8_t kanaRangePair = 0x04;   // two kana-range bytes the look-ahead left open
constexpr std::uint8_t kanaEscape = 0x08;      // ESC ( I: JIS X 0201 katakana follow
constexpr std::uint8_t shiftedKana = 0x10;     // SO, bytes 21h-5Fh, SI
constexpr std::uint8_t kanaShiftPairs = 0x20;  // a second 0x8E then 0xA1-0xDF
constexpr std::uint8_t pairFlags = sjisOrEucPair | kanaShiftPair | kanaRangePair;

// readings
constexpr std::uint8_t sjisBroken = 0x01;
constexpr std::uint8_t eucBroken = 0x02;
constexpr std::uint8_t highByteRead = 0x04;
constexpr std::uint8_t eucKanaRead = 0x08;      // an EUC pair of row 1, 4 or 5: punctuation, kana
constexpr std::uint8_t sjisNoCharacter = 0x10;  // a pair of a row without characters
constexpr std::uint8_t eucNoCharacter = 0x20;
constexpr std::uint8_t inSjisKanaRun = 0x40;  // the last byte read as a Shift-JIS half-width katakana
// A run of Shift-JIS half-width katakana that starts as no word does: with a sound mark (ｰ ﾞ ﾟ),
// a small kana (ｧ-ｯ), or punctuation other than an opening bracket (｡ ｣ ､ ･).
constexpr std::uint8_t sjisKanaOdd = 0x80;
constexpr bool startsNoKanaWord(std::uint8_t b) {
    return b == 0xA1 || (b >= 0xA3 && b <= 0xA5) || (b >= 0xA7 && b <= 0xB0) || b == 0xDE || b == 0xDF;
}

// shiftRun
constexpr std::uint8_t outsideShift = 0;
constexpr std::uint8_t shiftOpened = 1;  // SO, nothing after it yet
constexpr std::uint8_t kanaShifted = 2;  // SO and bytes 21h-5Fh only

constexpr std::uint32_t kanaLookAheadLimit = 256;

// Two kana-range bytes in a row: one EUC character or two Shift-JIS half-width katakana.
// Looks through at most 256 of the bytes that follow, within the buffer, for a sign of the
// code; codeUndetermined when there is none.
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
    return codeUndetermined;
}

// Rows of JIS X 0208 that hold no character: 9-12, 14, 15 and 85-88 (93 and 94, EUC FD and FE,
// stay signs of EUC).
constexpr bool isEmptyEucRow(std::uint8_t lead) {
    return (lead >= 0xA9 && lead <= 0xAC) || lead == 0xAE || lead == 0xAF || (lead >= 0xF5 && lead <= 0xF8);
}
// The same rows as Shift-JIS pairs, rows 93-94 (lead EF), and the end of the IBM extensions
// from FC4C.
constexpr bool isEmptySjisPair(std::uint8_t lead, std::uint8_t trail) {
    if (lead == 0x85 || lead == 0x86 || lead == 0xEB || lead == 0xEC || lead == 0xEF) return true;
    if (lead == 0x87) return trail >= 0x9F;
    if (lead == 0x88) return trail <= 0x9E;
    if (lead == 0xFC) return trail >= 0x4C;
    return false;
}

// Reads the bytes as Shift-JIS and as EUC at once, continuing from the carry; notes in the
// carry's readings each reading that meets a lone lead, a byte its code does not hold or a pair
// in a row without characters, and the kana that tell the two apart. Bytes below 80h read alike
// in both.
void readBothWays(DetectionCarry& carry, const std::uint8_t* buffer, std::uint32_t count) {
    std::uint8_t sjisLead = carry.sjisLead;
    std::uint8_t eucNeeded = carry.eucBytesNeeded;
    std::uint8_t eucLead = carry.eucLead;
    std::uint8_t readings = carry.readings;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t b = buffer[i];
        if (b >= 0x80) readings |= highByteRead;
        bool secondByte = false;
        if (sjisLead != 0) {
            secondByte = isSjisTrail(b);
            if (!secondByte) readings |= sjisBroken;
            if (secondByte && isEmptySjisPair(sjisLead, b)) readings |= sjisLead == 0xFC ? sjisBroken : sjisNoCharacter;
            sjisLead = 0;
        }
        const bool singleKana = !secondByte && isKanaByte(b);
        if (singleKana && (readings & inSjisKanaRun) == 0 && startsNoKanaWord(b)) readings |= sjisKanaOdd;
        readings = singleKana ? static_cast<std::uint8_t>(readings | inSjisKanaRun)
                              : static_cast<std::uint8_t>(readings & ~inSjisKanaRun);
        if (secondByte || singleKana) {
            // taken by the pair, or a character of its own
        } else if (isSjisLead(b)) {
            sjisLead = b;
        } else if (b == 0xA0 || b >= 0xFD) {
            readings |= sjisBroken;
        }
        if (eucNeeded != 0) {
            // 1: the second byte of a pair; 2: the kana after 8E; 3: the first of two after 8F;
            // 4: the second, also a Shift-JIS trail after F0-FC (the pair that XEL's EUC keeps
            // after 8F when EUC has no code for it).
            const bool escapedPair = eucNeeded == 4 && eucLead >= 0xF0 && eucLead <= 0xFC && isSjisTrail(b);
            const bool fits = eucNeeded == 2 ? isKanaByte(b) : isEucByte(b) || escapedPair;
            if (fits) {
                if (eucNeeded == 1 && isEmptyEucRow(eucLead)) readings |= eucNoCharacter;
                if (eucNeeded == 1 && (eucLead == 0xA1 || eucLead == 0xA4 || eucLead == 0xA5)) readings |= eucKanaRead;
                eucNeeded = eucNeeded == 3 ? 4 : 0;
                eucLead = b;
                continue;
            }
            readings |= eucBroken;
            eucNeeded = 0;
        }
        if (isEucByte(b)) {
            eucNeeded = 1;
            eucLead = b;
        } else if (b == singleShift2) {
            eucNeeded = 2;
        } else if (b == singleShift3) {
            eucNeeded = 3;
        } else if (b >= 0x80) {
            readings |= eucBroken;
        }
    }
    carry.sjisLead = sjisLead;
    carry.eucBytesNeeded = eucNeeded;
    carry.eucLead = eucLead;
    carry.readings = readings;
}

// SO, then bytes 21h-5Fh only, then SI: half-width katakana as 7-bit JIS writes them. Notes
// such a run in the flags.
void findShiftedKana(DetectionCarry& carry, std::uint8_t& flags, const std::uint8_t* buffer, std::uint32_t count) {
    std::uint8_t run = carry.shiftRun;
    std::uint32_t i = 0;
    while (i < count) {
        if (run == outsideShift) {
            const void* so = std::memchr(buffer + i, shiftOut, count - i);
            if (so == nullptr) break;
            i = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(so) - buffer) + 1;
            run = shiftOpened;
            continue;
        }
        const std::uint8_t b = buffer[i++];
        if (b >= 0x21 && b <= 0x5F) {
            run = kanaShifted;
        } else if (b == shiftIn) {
            if (run == kanaShifted) flags |= shiftedKana;
            run = outsideShift;
        } else if (b != shiftOut) {
            run = outsideShift;
        }
    }
    carry.shiftRun = run;
}

// Where the pairs that both codes produce decide, at the end of a buffer: a reading that broke
// is not the text's code. Where both read whole, two kana-range bytes are EUC when the EUC
// reading holds kana or punctuation (half-width katakana hold no such pair, EUC text nearly
// always does), or the Shift-JIS reading has katakana that start as no word does; EUC
// half-width katakana are EUC from the second on (one Shift-JIS kanji with lead 8E is as likely
// as one half-width katakana). What stays open cannot be identified, or takes the guess that
// standard output takes.
KanjiCode resolvePairs(std::uint8_t flags, std::uint8_t readings, DetectionPolicy policy) {
    const bool sjisWhole = (readings & (sjisBroken | sjisNoCharacter)) == 0;
    const bool eucWhole = (readings & (eucBroken | eucNoCharacter)) == 0;
    if (sjisWhole != eucWhole) return sjisWhole ? codeSjis : codeEuc;
    const bool toStdout = policy.outputToStdout;
    if (flags & kanaRangePair) {
        const bool eucSign = (readings & (eucKanaRead | sjisKanaOdd)) != 0 || (flags & kanaShiftPairs) != 0;
        if (eucWhole && eucSign) return codeEuc;
        return toStdout || !eucWhole ? codeEuc : codeUnidentified;
    }
    if (flags & kanaShiftPair) {
        if (!eucWhole || (flags & sjisOrEucPair) != 0) return codeSjis;
        if (flags & kanaShiftPairs) return codeEuc;
        return toStdout ? codeSjis : codeUnidentified;
    }
    return toStdout ? codeSjis : codeUnidentified;
}

// A kanji-in escape decides JIS on its own: the file's SO and SI are then read as the options say
// (as bytes, unless /7), whatever runs of shifted kana came before it.
KanjiCode jisByEscape(DetectionCarry& carry) {
    carry.ambiguityFlags = static_cast<std::uint8_t>(carry.ambiguityFlags & ~shiftedKana);
    return codeJis;
}

// The text ends here: a lead still waiting for its second byte is a lone lead.
std::uint8_t readingsAtTheEnd(const DetectionCarry& carry) {
    std::uint8_t readings = carry.readings;
    if (carry.sjisLead != 0) readings |= sjisBroken;
    if (carry.eucBytesNeeded != 0) readings |= eucBroken;
    return readings;
}

}  // namespace

std::uint32_t pendingSequenceLength(const DetectionCarry& carry) {
    const std::uint8_t state = carry.pendingState;
    return state == 0 ? 0 : state == afterEscapeDollar || state == afterEscapeParen ? 2 : 1;
}

bool isJisBy7BitKana(const DetectionCarry& carry, KanjiCode inputCode) {
    return inputCode == codeJis && (carry.ambiguityFlags & shiftedKana) != 0;
}

WholeReadings readWhole(const std::uint8_t* buffer, std::uint32_t count) {
    DetectionCarry reading;
    readBothWays(reading, buffer, count);
    const std::uint8_t readings = readingsAtTheEnd(reading);
    return {(readings & sjisBroken) == 0, (readings & eucBroken) == 0};
}

KanjiCode endKanjiDetection(const DetectionCarry& carry, DetectionPolicy policy, bool textEnds) {
    if (carry.pendingState != freshByte && !textEnds) return codeUndetermined;
    const std::uint8_t flags = carry.ambiguityFlags;
    const std::uint8_t readings = readingsAtTheEnd(carry);
    if ((flags & pairFlags) != 0) return resolvePairs(flags, readings, policy);
    // No pair of both codes: 7-bit text with JIS katakana. (Half-width katakana standing alone
    // between ASCII bytes read whole only as Shift-JIS, but short binary files show the same.)
    if ((readings & highByteRead) != 0) return codeUndetermined;
    return (flags & (kanaEscape | shiftedKana)) != 0 ? codeJis : codeUndetermined;
}

KanjiCode detectKanjiCode(DetectionCarry& carry, DetectionPolicy policy, const std::uint8_t* buffer,
                          std::uint32_t count) {
    if (count == 0) {
        carry.pendingState = 0;
        return codeUndetermined;
    }

    std::uint8_t state = carry.pendingState;
    std::uint8_t flags = carry.ambiguityFlags;
    bool highByteSeen = state != freshByte;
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
                    break;
                }
                highByteSeen = true;
                if (b == singleShift2) {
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
                if (b == 'K') return jisByEscape(carry);
                if (b == '$' || b == '(') {
                    ++i;
                    state = b == '$' ? afterEscapeDollar : afterEscapeParen;
                } else {
                    state = freshByte;
                }
                break;
            case afterEscapeDollar:
                if (b == 'B' || b == '@') return jisByEscape(carry);
                state = freshByte;
                break;
            case afterEscapeParen:
                if (b == 'I') {
                    flags |= kanaEscape;
                    ++i;
                }
                state = freshByte;
                break;
            case afterSingleShift:
                if (isKanaByte(b)) {
                    flags |= (flags & kanaShiftPair) != 0 ? kanaShiftPairs : kanaShiftPair;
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
                if (isKanaByte(b)) {
                    ++i;
                    // Once a look-ahead has found nothing, later pairs are left to the scan.
                    if ((flags & kanaRangePair) == 0) {
                        const KanjiCode sign = resolveKanaPair(buffer + i, count - i);
                        if (sign != codeUndetermined) return sign == codeJis ? jisByEscape(carry) : sign;
                        flags |= kanaRangePair;
                    }
                }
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

    // Nothing decisive in this buffer. The readings and the SO ... SI runs are followed only
    // here, on the buffers that leave the code open.
    if (highByteSeen || carry.sjisLead != 0 || carry.eucBytesNeeded != 0) readBothWays(carry, buffer, count);
    findShiftedKana(carry, flags, buffer, count);
    carry.ambiguityFlags = flags;
    carry.pendingState = state;
    // Cut, or nothing to decide. Two kana-range bytes that the look-ahead left open decide at the
    // end of the buffer that held the look-ahead, cut or not, as the look-ahead itself ends there.
    if ((flags & kanaRangePair) == 0 && (state != freshByte || (flags & pairFlags) == 0)) return codeUndetermined;
    return resolvePairs(flags, carry.readings, policy);
}

// A decision inside the buffer returns without storing the flags; one at its end stores them,
// and only flags decide there (none are left before the call while nothing is decided, or this
// answers nothing). A decision inside the buffer is made at the same byte in a longer one, so it
// stands once every look-ahead it took had its 256 bytes: two kana-range bytes whose look-ahead
// the end of what has arrived cut short may have found no sign where the whole buffer holds one.
// Where such a pair may stand in the last 257 bytes, the decision stands only when it is made
// before them, its look-aheads all within count.
KanjiCode settledKanjiCode(const DetectionCarry& carry, DetectionPolicy policy, const std::uint8_t* buffer,
                           std::uint32_t count) {
    const DetectionCarry& saved = carry;
    if (saved.ambiguityFlags != 0) return codeUndetermined;
    const auto decideInside = [&](std::uint32_t length) {
        DetectionCarry trial = saved;
        const KanjiCode code = detectKanjiCode(trial, policy, buffer, length);
        const bool inside = trial.ambiguityFlags == 0;
        return inside ? code : codeUndetermined;
    };
    constexpr std::uint32_t reach = kanaLookAheadLimit + 1;
    const auto opensKanaPair = [](std::uint8_t b) { return isKanaByte(b) || b == 0xFD || b == 0xFE; };
    bool lookAheadMayBeCut = false;
    for (std::uint32_t i = count > reach ? count - reach : 0; i < count && !lookAheadMayBeCut; ++i) {
        lookAheadMayBeCut = isKanaByte(buffer[i]) && (i == 0 ? saved.pendingState != 0 : opensKanaPair(buffer[i - 1]));
    }
    if (!lookAheadMayBeCut) return decideInside(count);
    if (count <= reach || decideInside(count - reach) == codeUndetermined) return codeUndetermined;
    return decideInside(count);
}

}  // namespace xel
