// The test for UTF-8 text, made before Kanji detection on the same buffers: a Shift-JIS or EUC
// reading of UTF-8 would garble it. It continues from the carry of the last buffer, which lives
// in the DetectionCarry (kanji_detection.h) and is cleared with it.
#pragma once
#include <cstdint>

namespace xel {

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
