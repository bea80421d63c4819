// The UTF-8 side of the conversions to and from UTF-8: writing a code point, reading one
// sequence, and what a step does with a sequence it cannot convert. Each works through an Access
// of stretch.h.
#pragma once
#include <cstdint>

#include "convert/block_cursor.h"

namespace xel {

inline constexpr std::int32_t invalidSequence = -1;
inline constexpr std::uint32_t replacementCharacter = 0xFFFD;
inline constexpr std::uint32_t byteOrderMark = 0xFEFF;
inline constexpr std::uint32_t halfWidthKanaFirst = 0xFF61;  // U+FF61-U+FF9F: bytes A1-DF
inline constexpr std::uint32_t halfWidthKanaLast = 0xFF9F;

// A code point below U+10000 (every code point of the tables) as two or three bytes; ASCII as one.
template <class Access>
bool putCodePoint(Access& io, std::uint32_t codePoint) {
    if (codePoint < 0x80) return io.put(static_cast<std::uint8_t>(codePoint));
    if (codePoint < 0x800) {
        return io.putPair(static_cast<std::uint8_t>(0xC0 | (codePoint >> 6)),
                          static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F)));
    }
    return io.putTriple(static_cast<std::uint8_t>(0xE0 | (codePoint >> 12)),
                        static_cast<std::uint8_t>(0x80 | ((codePoint >> 6) & 0x3F)),
                        static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F)));
}

// A half-width katakana byte A1-DF as its code point.
constexpr std::uint32_t kanaCodePoint(std::uint8_t byte) { return halfWidthKanaFirst + byte - 0xA1; }

// The rest of a UTF-8 sequence whose first byte, 80h or above, has been taken: its code point,
// or invalidSequence once its maximal invalid part is taken. A byte that cannot continue the
// sequence is left unread, so that the next character starts with it; so is the end.
template <class Access>
std::int32_t readUtf8Sequence(Access& io, std::uint8_t first) {
    std::uint32_t codePoint;
    int needed;
    int low = 0x80;
    int high = 0xBF;
    if (first >= 0xE0 && first <= 0xEF) {
        needed = 2;
        codePoint = first & 0x0F;
        if (first == 0xE0) low = 0xA0;   // overlong below U+0800
        if (first == 0xED) high = 0x9F;  // surrogates
    } else if (first >= 0xC2 && first <= 0xDF) {
        needed = 1;
        codePoint = first & 0x1F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        needed = 3;
        codePoint = first & 0x07;
        if (first == 0xF0) low = 0x90;   // overlong below U+10000
        if (first == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return invalidSequence;  // a continuation byte, C0, C1, F5-FF
    }
    do {
        const int next = io.peek();
        if ((Access::canEnd && next == endOfInput) || next < low || next > high) return invalidSequence;
        io.take();
        codePoint = (codePoint << 6) | (static_cast<std::uint32_t>(next) & 0x3F);
        low = 0x80;
        high = 0xBF;
    } while (--needed != 0);
    return static_cast<std::int32_t>(codePoint);
}

// A sequence that a conversion to UTF-8 cannot convert: U+FFFD when asked to replace, else the
// conversion stops.
template <class Access>
bool replaceOrStopInUtf8(Access& io, bool replace) {
    if (replace) return putCodePoint(io, replacementCharacter);
    io.markUnconvertible();
    return false;
}

}  // namespace xel
