// The test for UTF-8 text, made before Kanji detection: a Shift-JIS or EUC reading of UTF-8
// would garble it.
#include <cstring>

#include "detect/kanji_detection.h"

namespace xel {

namespace {
constexpr std::uint64_t highBitOfEveryByte = 0x8080808080808080ULL;
}

// Strict validation: no overlong forms, no surrogates (U+D800-U+DFFF), nothing above U+10FFFF.
// The range of the second byte narrows after E0, ED, F0 and F4; later bytes are 80-BF.
// A sequence cut by the end of the buffer is accepted when its bytes so far are a valid start.
bool isUtf8Text(const std::uint8_t* buffer, std::uint32_t count) {
    bool sawMultiByte = false;
    std::uint32_t i = 0;
    while (i < count) {
        // Fast path: eight ASCII bytes at a time.
        while (count - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, buffer + i, sizeof word);
            if (word & highBitOfEveryByte) break;
            i += 8;
        }
        if (i == count) break;

        const std::uint8_t lead = buffer[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::uint32_t length;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong below U+10000
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;  // a continuation byte, C0, C1 or F5-FF
        }
        for (std::uint32_t k = 1; k < length; ++k) {
            if (i + k == count) return sawMultiByte;  // cut by the end of the buffer
            const std::uint8_t next = buffer[i + k];
            if (next < low || next > high) return false;
            low = 0x80;
            high = 0xBF;
        }
        sawMultiByte = true;
        i += length;
    }
    return sawMultiByte;
}

}  // namespace xel
