// The test for UTF-8 text, made before Kanji detection on the same buffers: a Shift-JIS or EUC
// reading of UTF-8 would garble it. It continues from the carry of the last buffer, which lives
// in the DetectionCarry (kanji_detection.h) and is cleared with it.
#pragma once
#include <cstdint>

namespace xel {

struct DetectionCarry;  // kanji_detection.h

// What the UTF-8 test finds in a buffer, continuing from the carry.
enum Utf8Finding : std::uint8_t {
    utf8Undecided = 0,  // ASCII only, or a multi-byte sequence begun but not yet ended
    utf8Text = 1,       // a complete multi-byte character, and everything so far is valid
    notUtf8 = 2,        // a byte that cannot stand where it stands in UTF-8
    // Valid UTF-8 as for utf8Text, but every multi-byte character is of two bytes (U+0080-U+07FF:
    // no kana, no kanji) and the same bytes also read as EUC pairs: EUC CE B1 is UTF-8 U+03B1,
    // UTF-8 C2 A9 an EUC kanji. Nothing in the bytes tells which the text is.
    utf8OrEuc = 3,
};

// The UTF-8 test, made on the same buffers as detectKanjiCode before it decides: strict UTF-8
// (no overlong forms, surrogates or code points above U+10FFFF). A sequence cut by the end of
// the buffer counts as valid and continues in the next one. A buffer that completes a
// multi-byte character is examined to its end: utf8Text (or utf8OrEuc) only when all of it is
// valid. A sequence cut by the end counts by its lead: a lead of three or four bytes is kana,
// kanji or beyond, which EUC text of two-byte pairs cannot be taken for.
Utf8Finding testUtf8Text(DetectionCarry& carry, const std::uint8_t* buffer, std::uint32_t count);
// A multi-byte sequence is cut by the end of the last buffer given to testUtf8Text.
bool isUtf8SequenceCut(const DetectionCarry& carry);

}  // namespace xel
