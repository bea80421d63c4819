// The two quick looks at a file's first block: binary content and the kind of its first
// newline.
#include "detect/binary_and_newline.h"

#include <algorithm>
#include <cstring>

#include "detect/byte_classes.h"
#include "detect/kanji_detection.h"
#include "detect/codes.h"

namespace xel {

namespace {
constexpr std::uint32_t binarySampleSize = 256;

// Strict UTF-8 (no overlong forms, surrogates or code points above U+10FFFF); a sequence cut by
// the end counts as valid.
bool isValidUtf8(const std::uint8_t* buffer, std::uint32_t count) {
    std::uint32_t i = 0;
    while (i < count) {
        const std::uint8_t lead = buffer[i++];
        if (lead < 0x80) continue;
        const Utf8Lead opened = utf8LeadOf(lead);
        if (opened.continuations == 0) return false;
        std::uint32_t needed = opened.continuations;
        std::uint8_t low = opened.firstLow;
        std::uint8_t high = opened.firstHigh;
        for (; needed != 0 && i < count; --needed, ++i) {
            if (buffer[i] < low || buffer[i] > high) return false;
            low = utf8ContinuationLow;
            high = utf8ContinuationHigh;
        }
    }
    return true;
}

constexpr std::uint8_t deleteByte = 0x7F;
constexpr std::uint8_t bell = 0x07;

// What a whole file of at most 256 bytes shows and no text does: DEL, which no code holds; BEL;
// bytes after a ^Z; the PNG signature; bytes from 80h beside SO or SI; or bytes from 80h that no
// code reads: not 7-bit JIS, and a lone lead or a byte that Shift-JIS, EUC and UTF-8 each do not
// hold. Text in any of them reads whole; slices of compressed data, images and machine code
// seldom do.
bool isShortUnreadable(const std::uint8_t* buffer, std::uint32_t count) {
    if (count > binarySampleSize) return false;
    if (std::memchr(buffer, deleteByte, count) != nullptr || std::memchr(buffer, bell, count) != nullptr) return true;
    // ^Z ends a DOS text: only more of them may follow it.
    const auto* ctrlZAt = static_cast<const std::uint8_t*>(std::memchr(buffer, ctrlZ, count));
    if (ctrlZAt != nullptr && std::any_of(ctrlZAt, buffer + count, [](std::uint8_t b) { return b != ctrlZ; })) {
        return true;
    }
    if (count >= 4 && std::memcmp(buffer, "\x89PNG", 4) == 0) return true;
    if (std::none_of(buffer, buffer + count, [](std::uint8_t b) { return b >= 0x80; })) return false;
    // SO and SI shift 7-bit JIS; beside bytes from 80h they shift nothing.
    if (std::memchr(buffer, shiftOut, count) != nullptr || std::memchr(buffer, shiftIn, count) != nullptr) return true;
    const WholeReadings readings = readWhole(buffer, count);
    return !readings.sjis && !readings.euc && !isValidUtf8(buffer, count);
}
}  // namespace

// Binary when at least one in sixteen of the first 256 bytes is a control that text does not
// hold (a single one suffices in a buffer of fewer than 32 bytes), or when a short file reads
// as none of the codes. A first block of at most 256 bytes is a whole file.
int detectBinary(const std::uint8_t* buffer, std::uint32_t count) {
    if (count == 0) return 0;
    const std::uint32_t examined = std::min(count, binarySampleSize);
    const std::uint32_t threshold = std::max<std::uint32_t>(examined / 16, 1);
    std::uint32_t binaryControls = 0;
    for (std::uint32_t i = 0; i < examined; ++i) {
        if (isBinaryControl(buffer[i])) ++binaryControls;
    }
    if (binaryControls >= threshold) return 1;
    return isShortUnreadable(buffer, count) ? 1 : 0;
}

int detectNewline(const std::uint8_t* buffer, std::uint32_t count, bool continued) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (buffer[i] == lineFeed) return newlineLf;
        if (buffer[i] != carriageReturn) continue;
        if (i + 1 < count) return buffer[i + 1] == lineFeed ? newlineCrLf : newlineCr;
        // A buffer that is not continued is the whole file, and nothing follows the CR.
        return continued ? newlineNone : newlineCr;
    }
    return newlineNone;
}

}  // namespace xel
