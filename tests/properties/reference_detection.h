// Kanji code detection written the plainest way, one rule per line as the detection rules state
// them, with the carry from one buffer to the next. The real detection must give the same result
// and leave the same carry for every buffer.
//
// Beside it, `landed`: the rules as they stood before the readings of both codes settled what no
// decisive sequence settles. It tells whether it decided by a decisive sequence, a verdict the
// detection keeps (the differential tests check that it does).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace xel::reference {

inline bool isKana(unsigned b) { return b >= 0xA1 && b <= 0xDF; }
inline bool isTrail(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
inline bool isLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool isEuc(unsigned b) { return b >= 0xA1 && b <= 0xFE; }

// The look-ahead after two kana-range bytes; the bytes after them are buffer[start, count).
// 0 when it finds no sign within 256 bytes or the buffer.
inline std::uint8_t lookAhead(const std::uint8_t* buffer, std::size_t start, std::size_t count) {
    const std::size_t limit = std::min(count, start + 256);
    std::size_t i = start;
    while (i < limit) {
        const unsigned b = buffer[i++];
        if (b == 0x1B) {
            if (i == limit) break;
            if (buffer[i] == 'K') return 3;
            if (buffer[i] == '$') {
                if (++i == limit) break;
                if (buffer[i] == 'B' || buffer[i] == '@') return 3;
            }
        } else if (b == 0x8E) {
            ++i;
        } else if (b >= 0x81 && b <= 0x9F) {
            if (i == limit) break;
            if (isTrail(buffer[i])) return 1;
        } else if (isKana(b)) {
            while (i < limit && isKana(buffer[i])) ++i;
            if (i == limit) break;
            if (buffer[i] >= 0xE0 && buffer[i] <= 0xFE) return 2;
        } else if (b >= 0xE0) {
            return 2;
        }
    }
    return 0;
}

namespace landed {

struct Carry {
    std::uint8_t pendingState = 0;
    std::uint8_t ambiguityFlags = 0;
    bool cutAfter8E = false;  // pendingState 1 came from 0x8E, whose cut decided nothing real
};

// decisive: set when the result came from a sequence only one code produces (an escape, a
// pair, a sign the look-ahead found), not from the flags or the look-ahead's default.
inline std::uint8_t detect(Carry& carry, const std::uint8_t* buffer, std::size_t count, bool outputToStdout,
                           bool& decisive) {
    decisive = false;
    if (count == 0) {
        carry.pendingState = 0;
        return 0;
    }
    unsigned state = carry.pendingState;  // 1 to 5; 8 is 0x8E seen in this buffer, kept as 1 when cut
    const bool resumedAfter8E = carry.cutAfter8E;
    carry.cutAfter8E = false;
    std::size_t i = 0;
    for (;;) {
        if (state == 0) {
            if (i == count) break;
            const unsigned b = buffer[i++];
            if (b == 0x1B)
                state = 3;
            else if (b == 0x8E)
                state = 8;
            else if (b >= 0x81 && b <= 0x9F)
                state = 1;
            else if (isKana(b) || b == 0xFD || b == 0xFE)
                state = 2;
            else if (b >= 0xE0 && b <= 0xFC)
                state = 5;
            continue;
        }
        if (i == count) {
            carry.pendingState = static_cast<std::uint8_t>(state == 8 ? 1 : state);
            carry.cutAfter8E = state == 8;
            return 0;
        }
        const unsigned c = buffer[i];
        // A kana byte after a cut 0x8E decided Shift-JIS only because of where the buffer ended.
        decisive = !(resumedAfter8E && i == 0 && isKana(c));
        switch (state) {
            case 3:
                if (c == 'K') return 3;
                if (c == '$') {
                    ++i;
                    state = 4;
                    decisive = false;
                    continue;
                }
                break;
            case 4:
                if (c == 'B' || c == '@') return 3;
                break;
            case 8:
                if (isKana(c)) {
                    carry.ambiguityFlags |= 2;
                    ++i;
                } else if (isTrail(c)) {
                    return 1;
                }
                break;
            case 1:
                if (isTrail(c)) return 1;
                break;
            case 2:
                if (c >= 0xE0 && c <= 0xFE) return 2;
                if (isKana(c)) {
                    const std::uint8_t sign = lookAhead(buffer, i + 1, count);
                    decisive = sign != 0;
                    return sign != 0 ? sign : 2;
                }
                break;
            case 5:
                if (c >= 0xA1 && c <= 0xFC) {
                    carry.ambiguityFlags |= 1;
                    ++i;
                } else if (isTrail(c)) {
                    return 1;
                } else if (c == 0xFD || c == 0xFE) {
                    return 2;
                }
                break;
        }
        decisive = false;
        state = 0;
    }
    carry.pendingState = 0;
    if (carry.ambiguityFlags == 0) return 0;
    if (carry.ambiguityFlags & 2) return 1;
    return outputToStdout ? 1 : 6;
}

}  // namespace landed

struct Carry {
    std::uint8_t pendingState = 0;
    std::uint8_t ambiguityFlags = 0;
    // The readings, as the real carry keeps them.
    std::uint8_t sjisLead = 0;
    std::uint8_t eucBytesNeeded = 0;
    std::uint8_t eucLead = 0;
    std::uint8_t readings = 0;
    std::uint8_t shiftRun = 0;
};

// ambiguityFlags: 1 E0-FC then A1-FC; 2 an 8E pair; 4 a kana pair the look-ahead left open;
// 8 ESC ( I; 16 SO, 21h-5Fh, SI; 32 a second 8E pair.
// readings: 1 Shift-JIS broken; 2 EUC broken; 4 a byte from 80h; 8 an EUC pair of row 1, 4 or 5;
// 16 a Shift-JIS pair of an empty row; 32 an EUC pair of an empty row; 64 the last byte was a
// Shift-JIS half-width katakana; 128 a run of them that starts with ｡ ｣ ､ ･ ｧ-ｯ ｰ ﾞ or ﾟ.

inline bool emptySjisPair(unsigned lead, unsigned trail) {
    if (lead == 0x85 || lead == 0x86 || lead == 0xEB || lead == 0xEC || lead == 0xEF) return true;
    if (lead == 0x87) return trail >= 0x9F;
    if (lead == 0x88) return trail <= 0x9E;
    if (lead == 0xFC) return trail >= 0x4C;
    return false;
}

inline bool emptyEucRow(unsigned lead) {
    const unsigned row = lead - 0xA0;
    return (row >= 9 && row <= 12) || row == 14 || row == 15 || (row >= 85 && row <= 88);
}

inline void read(Carry& carry, const std::uint8_t* buffer, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned b = buffer[i];
        if (b >= 0x80) carry.readings |= 4;
        // Shift-JIS.
        bool second = false;
        if (carry.sjisLead != 0) {
            second = isTrail(b);
            if (!second) carry.readings |= 1;
            if (second && emptySjisPair(carry.sjisLead, b)) carry.readings |= carry.sjisLead == 0xFC ? 1 : 16;
            carry.sjisLead = 0;
        }
        const bool kana = !second && isKana(b);
        if (kana && !(carry.readings & 64)) {
            if (b == 0xA1 || b == 0xA3 || b == 0xA4 || b == 0xA5 || (b >= 0xA7 && b <= 0xB0) || b == 0xDE || b == 0xDF)
                carry.readings |= 128;
        }
        if (kana)
            carry.readings |= 64;
        else
            carry.readings &= static_cast<std::uint8_t>(~64);
        if (!second && !kana) {
            if (isLead(b))
                carry.sjisLead = static_cast<std::uint8_t>(b);
            else if (b == 0xA0 || b >= 0xFD)
                carry.readings |= 1;
        }
        // EUC.
        const unsigned needed = carry.eucBytesNeeded;
        if (needed != 0) {
            bool fits;
            if (needed == 2)
                fits = isKana(b);
            else if (needed == 4)
                fits = isEuc(b) || (carry.eucLead >= 0xF0 && carry.eucLead <= 0xFC && isTrail(b));
            else
                fits = isEuc(b);
            if (fits) {
                if (needed == 1 && emptyEucRow(carry.eucLead)) carry.readings |= 32;
                if (needed == 1 && (carry.eucLead == 0xA1 || carry.eucLead == 0xA4 || carry.eucLead == 0xA5))
                    carry.readings |= 8;
                carry.eucBytesNeeded = needed == 3 ? 4 : 0;
                carry.eucLead = static_cast<std::uint8_t>(b);
                continue;
            }
            carry.readings |= 2;
            carry.eucBytesNeeded = 0;
        }
        if (isEuc(b)) {
            carry.eucBytesNeeded = 1;
            carry.eucLead = static_cast<std::uint8_t>(b);
        } else if (b == 0x8E) {
            carry.eucBytesNeeded = 2;
        } else if (b == 0x8F) {
            carry.eucBytesNeeded = 3;
        } else if (b >= 0x80) {
            carry.readings |= 2;
        }
    }
}

inline void findShifts(Carry& carry, const std::uint8_t* buffer, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned b = buffer[i];
        if (carry.shiftRun == 0) {
            if (b == 0x0E) carry.shiftRun = 1;
        } else if (b >= 0x21 && b <= 0x5F) {
            carry.shiftRun = 2;
        } else if (b == 0x0F) {
            if (carry.shiftRun == 2) carry.ambiguityFlags |= 16;
            carry.shiftRun = 0;
        } else if (b != 0x0E) {
            carry.shiftRun = 0;
        }
    }
}

inline std::uint8_t resolvePairs(unsigned flags, unsigned readings, bool outputToStdout) {
    const bool sjisWhole = (readings & (1 | 16)) == 0;
    const bool eucWhole = (readings & (2 | 32)) == 0;
    if (sjisWhole && !eucWhole) return 1;
    if (eucWhole && !sjisWhole) return 2;
    if (flags & 4) {
        if (eucWhole && ((readings & (8 | 128)) || (flags & 32))) return 2;
        return outputToStdout || !eucWhole ? 2 : 6;
    }
    if (flags & 2) {
        if (!eucWhole || (flags & 1)) return 1;
        if (flags & 32) return 2;
        return outputToStdout ? 1 : 6;
    }
    return outputToStdout ? 1 : 6;
}

inline std::uint8_t detect(Carry& carry, const std::uint8_t* buffer, std::size_t count, bool outputToStdout) {
    if (count == 0) {
        carry.pendingState = 0;
        return 0;
    }
    // 1 to 7 as in pendingState: 1 after 81-9F but 8E, 2 after A1-DF or FD-FE, 3 ESC, 4 ESC $,
    // 5 after E0-FC, 6 ESC (, 7 after 8E.
    unsigned state = carry.pendingState;
    bool high = state != 0;
    std::size_t i = 0;
    while (i < count) {
        if (state == 0) {
            const unsigned b = buffer[i++];
            if (b >= 0x80) high = true;
            if (b == 0x1B)
                state = 3;
            else if (b == 0x8E)
                state = 7;
            else if (b >= 0x81 && b <= 0x9F)
                state = 1;
            else if (isKana(b) || b == 0xFD || b == 0xFE)
                state = 2;
            else if (b >= 0xE0 && b <= 0xFC)
                state = 5;
            continue;
        }
        const unsigned c = buffer[i];  // taken below, or examined as a byte of its own
        unsigned next = 0;
        switch (state) {
            case 3:
                if (c == 'K') return 3;
                if (c == '$' || c == '(') {
                    ++i;
                    next = c == '$' ? 4 : 6;
                }
                break;
            case 4:
                if (c == 'B' || c == '@') return 3;
                break;
            case 6:
                if (c == 'I') {
                    carry.ambiguityFlags |= 8;
                    ++i;
                }
                break;
            case 7:
                if (isKana(c)) {
                    carry.ambiguityFlags |= (carry.ambiguityFlags & 2) ? 32 : 2;
                    ++i;
                } else if (isTrail(c)) {
                    return 1;
                }
                break;
            case 1:
                if (isTrail(c)) return 1;
                break;
            case 2:
                if (c >= 0xE0 && c <= 0xFE) return 2;
                if (isKana(c)) {
                    ++i;
                    if (!(carry.ambiguityFlags & 4)) {
                        const std::uint8_t sign = lookAhead(buffer, i, count);
                        if (sign != 0) return sign;
                        carry.ambiguityFlags |= 4;
                    }
                }
                break;
            case 5:
                if (c >= 0xA1 && c <= 0xFC) {
                    carry.ambiguityFlags |= 1;
                    ++i;
                } else if (isTrail(c)) {
                    return 1;
                } else if (c == 0xFD || c == 0xFE) {
                    return 2;
                }
                break;
        }
        state = next;
    }
    if (high || carry.sjisLead != 0 || carry.eucBytesNeeded != 0) read(carry, buffer, count);
    findShifts(carry, buffer, count);
    carry.pendingState = static_cast<std::uint8_t>(state);
    if (!(carry.ambiguityFlags & 4) && (state != 0 || (carry.ambiguityFlags & 7) == 0)) return 0;
    return resolvePairs(carry.ambiguityFlags, carry.readings, outputToStdout);
}

// The end of what detection reads with nothing decided; textEnds: a lead as the last byte is a
// lone lead.
inline std::uint8_t endOfText(const Carry& carry, bool textEnds, bool outputToStdout) {
    if (carry.pendingState != 0 && !textEnds) return 0;
    unsigned readings = carry.readings;
    if (carry.sjisLead != 0) readings |= 1;
    if (carry.eucBytesNeeded != 0) readings |= 2;
    if (carry.ambiguityFlags & 7) return resolvePairs(carry.ambiguityFlags, readings, outputToStdout);
    if (readings & 4) return 0;
    return (carry.ambiguityFlags & (8 | 16)) ? 3 : 0;
}

}  // namespace xel::reference
