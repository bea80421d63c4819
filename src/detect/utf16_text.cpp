/*
 * Decides from a leading byte order mark and the units after it whether a text is UTF-16, and
 * answers later questions about its mark, NULs and first newline. Both detection and continuation
 * run through isUtf16Text, which checks one buffer unit by unit. The caller's pairOpen is the only
 * state between buffers: detectUtf16Text resets it, and continuesUtf16Text must then get the
 * blocks in file order with the same variable.
 */
#include "detect/utf16_text.h"

#include <cstring>

#include "detect/byte_classes.h"

namespace xel {

namespace {

std::uint32_t unitAt(bool little, const std::uint8_t* bytes) {
    return little ? std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8)
                  : (std::uint32_t{bytes[0]} << 8) | std::uint32_t{bytes[1]};
}

// pairOpen: the buffer before ended with a high surrogate, whose low one must come first; on
// return, whether this one does.
bool isUtf16Text(bool little, const std::uint8_t* buffer, std::uint32_t count, bool& pairOpen) {
    // An odd last byte is left out of the count: it is neither examined nor carried into the next
    // buffer.
    const std::uint32_t units = count / 2;
    std::uint32_t i = 0;
    // With no whole unit here, an open pair stays open for the next buffer.
    if (pairOpen && units != 0) {
        const std::uint32_t first = unitAt(little, buffer);
        if (first < 0xDC00 || first >= 0xE000) return false;
        pairOpen = false;
        i = 1;
    }
    for (; i < units; ++i) {
        const std::uint32_t unit = unitAt(little, buffer + 2 * i);
        if (unit < 0x20) {
            // The cast loses nothing below 0x20. Testing the whole unit first keeps U+0120, whose
            // low byte is 0x20, from being judged by one byte.
            if (isBinaryControl(static_cast<std::uint8_t>(unit))) return false;
        } else if (unit >= 0xD800 && unit < 0xDC00) {
            // After the mark FF FE, a block ending in 3D D8 stops at the high surrogate D83D; a
            // next block starting 00 DE gives DE00 and closes the pair.
            if (i + 1 == units) {
                pairOpen = true;  // cut by the end of the buffer
                return true;
            }
            const std::uint32_t next = unitAt(little, buffer + 2 * (i + 1));
            if (next < 0xDC00 || next >= 0xE000) return false;
            ++i;
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            return false;
        }
    }
    return true;
}

}  // namespace

KanjiCode detectUtf16Text(const std::uint8_t* buffer, std::uint32_t count, bool& pairOpen) {
    pairOpen = false;
    if (count < 2) return codeUndetermined;
    const bool little = buffer[0] == 0xFF && buffer[1] == 0xFE;
    const bool big = buffer[0] == 0xFE && buffer[1] == 0xFF;
    if (!little && !big) return codeUndetermined;
    if (!isUtf16Text(little, buffer + 2, count - 2, pairOpen)) return codeUndetermined;
    return little ? codeUtf16Little : codeUtf16Big;
}

KanjiCode detectUtf16Text(const std::uint8_t* buffer, std::uint32_t count) {
    bool pairOpen = false;
    return detectUtf16Text(buffer, count, pairOpen);
}

bool continuesUtf16Text(std::uint8_t code, const std::uint8_t* buffer, std::uint32_t count, bool& pairOpen) {
    return isUtf16Text(code == codeUtf16Little, buffer, count, pairOpen);
}

KanjiCode forcedUtf16Order(const std::uint8_t* buffer, std::uint32_t count) {
    return count >= 2 && buffer[0] == 0xFE && buffer[1] == 0xFF ? codeUtf16Big : codeUtf16Little;
}

bool beginsWithByteOrderMark(std::uint8_t code, const std::uint8_t* buffer, std::uint32_t count) {
    switch (code) {
        case codeUtf8:
            return count >= 3 && buffer[0] == 0xEF && buffer[1] == 0xBB && buffer[2] == 0xBF;
        case codeUtf16Little:
            return count >= 2 && buffer[0] == 0xFF && buffer[1] == 0xFE;
        case codeUtf16Big:
            return count >= 2 && buffer[0] == 0xFE && buffer[1] == 0xFF;
        default:
            return false;
    }
}

bool holdsNul(std::uint8_t code, const std::uint8_t* buffer, std::size_t count) {
    if (!isUtf16Code(code)) return std::memchr(buffer, 0, count) != nullptr;
    // Four units at a time: a lane of 16 bits is 0 exactly when subtracting 1 from it borrows
    // through its top bit while that bit was clear.
    constexpr std::uint64_t ones = 0x0001000100010001ULL;
    constexpr std::uint64_t tops = 0x8000800080008000ULL;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, buffer + i, 8);
        // Byte order does not matter, as a zero unit is zero in both. A borrow can spill into the
        // next lane only from a lane that is itself zero, so it never causes a false hit.
        if (((word - ones) & ~word & tops) != 0) return true;
    }
    // The one to three units left over; an odd last byte is not tested.
    for (; i + 1 < count; i += 2) {
        if ((buffer[i] | buffer[i + 1]) == 0) return true;
    }
    return false;
}

int detectUtf16Newline(std::uint8_t code, const std::uint8_t* buffer, std::uint32_t count, bool continued) {
    const bool little = code == codeUtf16Little;
    const std::uint32_t units = count / 2;
    for (std::uint32_t i = 0; i < units; ++i) {
        const std::uint32_t unit = unitAt(little, buffer + 2 * i);
        if (unit == lineFeed) return newlineLf;
        if (unit != carriageReturn) continue;
        if (i + 1 < units) return unitAt(little, buffer + 2 * (i + 1)) == lineFeed ? newlineCrLf : newlineCr;
        // A CR as the last unit may be half of a CR LF pair, so a continued text leaves the kind
        // open.
        return continued ? newlineNone : newlineCr;
    }
    return newlineNone;
}

}  // namespace xel
