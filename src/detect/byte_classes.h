// The byte classes of the Kanji codes and of UTF-8, and the bytes that announce what follows
// them.
#pragma once
#include <cstdint>

namespace xel {

inline constexpr std::uint8_t lineFeed = 0x0A;
inline constexpr std::uint8_t carriageReturn = 0x0D;
inline constexpr std::uint8_t shiftOut = 0x0E;      // SO: 7-bit JIS, shifted bytes follow
inline constexpr std::uint8_t shiftIn = 0x0F;       // SI: back to unshifted bytes
inline constexpr std::uint8_t ctrlZ = 0x1A;         // the end-of-file mark that /Z removes
inline constexpr std::uint8_t escapeByte = 0x1B;    // ESC: starts a JIS escape sequence
inline constexpr std::uint8_t singleShift2 = 0x8E;  // EUC: a half-width katakana byte follows
inline constexpr std::uint8_t singleShift3 = 0x8F;  // EUC: two bytes follow (JIS X 0212, or a
                                                    // Shift-JIS pair that EUC cannot hold)

constexpr bool isSjisLead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool isSjisTrail(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
constexpr bool isEucByte(std::uint8_t b) { return b >= 0xA1 && b <= 0xFE; }
constexpr bool isKanaByte(std::uint8_t b) { return b >= 0xA1 && b <= 0xDF; }
// What a UTF-8 lead byte opens: the continuation bytes it takes, and the range the first of them
// must lie in, narrowed after E0 (overlong below U+0800), ED (surrogates), F0 (overlong below
// U+10000) and F4 (above U+10FFFF); every later continuation byte is 80-BF. A byte that leads no
// sequence (ASCII, a continuation byte, C0, C1, F5-FF) takes none.
struct Utf8Lead {
    std::uint8_t continuations;
    std::uint8_t firstLow;
    std::uint8_t firstHigh;
};
inline constexpr std::uint8_t utf8ContinuationLow = 0x80;
inline constexpr std::uint8_t utf8ContinuationHigh = 0xBF;
constexpr Utf8Lead utf8LeadOf(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return {1, utf8ContinuationLow, utf8ContinuationHigh};
    if (b >= 0xE0 && b <= 0xEF) {
        return {2, b == 0xE0 ? std::uint8_t{0xA0} : utf8ContinuationLow,
                b == 0xED ? std::uint8_t{0x9F} : utf8ContinuationHigh};
    }
    if (b >= 0xF0 && b <= 0xF4) {
        return {3, b == 0xF0 ? std::uint8_t{0x90} : utf8ContinuationLow,
                b == 0xF4 ? std::uint8_t{0x8F} : utf8ContinuationHigh};
    }
    return {0, utf8ContinuationLow, utf8ContinuationHigh};
}

// A control byte that text does not hold: below 20h and none of BEL, BS, HT, LF, CR, SO, SI,
// ^Z and ESC.
constexpr bool isBinaryControl(std::uint8_t b) {
    if (b >= 0x20) return false;
    switch (b) {
        case 0x07:
        case 0x08:
        case 0x09:
        case 0x0A:
        case 0x0D:
        case 0x0E:
        case 0x0F:
        case 0x1A:
        case 0x1B:
            return false;
        default:
            return true;
    }
}

}  // namespace xel
