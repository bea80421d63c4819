// The Shift-JIS byte classes of detect/byte_classes.h, each in one comparison and without a
// branch, for the converters' inner loops: in real text, whether a lead byte lies in the first or
// the second range, and a second byte below or above 0x80, changes unpredictably from one
// character to the next.
#pragma once
#include <cstdint>

#include "detect/byte_classes.h"

namespace xel {

// XOR 0x20 moves 0x81-0x9F to 0xA1-0xBF and 0xE0-0xFC to 0xC0-0xDC, next to each other.
constexpr bool isLeadByte(std::uint8_t byte) { return static_cast<std::uint8_t>((byte ^ 0x20) - 0xA1) < 0x3C; }

// 0x40-0xFC without 0x7F.
constexpr bool isTrailByte(std::uint8_t byte) {
    return (static_cast<std::uint8_t>(byte - 0x40) < 0xBD) & (byte != 0x7F);
}

constexpr bool sameAsByteClasses() {
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        if (isLeadByte(b) != isSjisLead(b) || isTrailByte(b) != isSjisTrail(b)) return false;
    }
    return true;
}
static_assert(sameAsByteClasses());

}  // namespace xel
