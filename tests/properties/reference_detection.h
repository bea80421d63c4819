// Kanji code detection written the plainest way, one rule per line as the detection rules state
// them, with the carry from one buffer to the next. The real detection must give the same result
// and leave the same carry for every buffer.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace xel::reference {

struct Carry {
    std::uint8_t pendingState = 0;
    std::uint8_t ambiguityFlags = 0;
};

inline bool isKana(unsigned b) { return b >= 0xA1 && b <= 0xDF; }
inline bool isTrail(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Two kana-range bytes in a row; the bytes after them are buffer[start, count).
inline std::uint8_t resolveKanaPair(const std::uint8_t* buffer, std::size_t start, std::size_t count) {
    if (start == count) return 2;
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
    return 2;
}

inline std::uint8_t detect(Carry& carry, const std::uint8_t* buffer, std::size_t count, bool outputToStdout) {
    if (count == 0) {
        carry.pendingState = 0;
        return 0;
    }
    // 1 to 5 as in pendingState; 8 is 0x8E seen in this buffer, which is kept as 1 when cut.
    unsigned state = carry.pendingState;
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
            return 0;
        }
        const unsigned c = buffer[i];  // taken below, or examined as a byte of its own
        switch (state) {
            case 3:
                if (c == 'K') return 3;
                if (c == '$') {
                    ++i;
                    state = 4;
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
                if (isKana(c)) return resolveKanaPair(buffer, i + 1, count);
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
        state = 0;
    }
    carry.pendingState = 0;
    if (carry.ambiguityFlags == 0) return 0;
    if (carry.ambiguityFlags & 2) return 1;
    return outputToStdout ? 1 : 6;
}

}  // namespace xel::reference
