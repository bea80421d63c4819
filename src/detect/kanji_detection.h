// Detection of a file's Kanji code across buffers, and the UTF-8 test that runs before it.
#pragma once
#include <cstdint>

#include "driver/run_settings.h"

namespace xel {

struct DetectionCarry {
    std::uint8_t pendingState = 0;
    std::uint8_t ambiguityFlags = 0;
    // The UTF-8 test's multi-byte sequence cut by the end of the last buffer: how many
    // continuation bytes it still needs, and the range the next one must fall in.
    std::uint8_t utf8BytesNeeded = 0;
    std::uint8_t utf8NextLow = 0x80;
    std::uint8_t utf8NextHigh = 0xBF;
};

extern DetectionCarry detectionCarry;

void clearDetectionCarry();
// 0 undetermined, 1 Shift-JIS, 2 EUC, 3 JIS, 6 cannot identify.
KanjiCode detectKanjiCode(const std::uint8_t* buffer, std::uint32_t count);

// What the UTF-8 test finds in a buffer, continuing from the carry.
enum Utf8Finding : std::uint8_t {
    utf8Undecided = 0,  // ASCII only, or a multi-byte sequence begun but not yet ended
    utf8Text = 1,       // a complete multi-byte character, and everything so far is valid
    notUtf8 = 2,        // a byte that cannot stand where it stands in UTF-8
};
// The UTF-8 test, made on the same buffers as detectKanjiCode before it decides: strict UTF-8
// (no overlong forms, surrogates or code points above U+10FFFF). A sequence cut by the end of
// the buffer counts as valid and continues in the next one. A buffer that completes a
// multi-byte character is examined to its end: utf8Text only when all of it is valid.
Utf8Finding testUtf8Text(const std::uint8_t* buffer, std::uint32_t count);
// A multi-byte sequence is cut by the end of the last buffer given to testUtf8Text.
bool isUtf8SequenceCut();

}  // namespace xel
