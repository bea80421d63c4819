// The test for UTF-16 text, made before every other test on a file's first block: text that
// begins with a byte order mark (FF FE little-endian, FE FF big-endian) and goes on as UTF-16
// text in that byte order. Its zero bytes would make any other test call it binary. UTF-16
// without a mark is never recognised; /IW16 reads it. And what the file layer asks of UTF-16
// text: its NUL character, its first newline, its mark.
#pragma once
#include <cstddef>
#include <cstdint>

#include "detect/codes.h"

namespace xel {

// codeUtf16Little or codeUtf16Big where the buffer (the start of a text) holds a byte order mark
// followed by UTF-16 text in that order: surrogates in pairs (one cut by the buffer's end counts
// as valid, as does an odd last byte) and no unit below U+0020 but the text controls. Otherwise
// codeUndetermined: UTF-32, whose little-endian mark FF FE 00 00 begins as UTF-16's does, and a
// binary file that happens to begin FF FE, stay for the other tests.
KanjiCode detectUtf16Text(const std::uint8_t* buffer, std::uint32_t count);
// The same for the first block of a file, pairOpen set where the block ends inside a pair; and
// the test of each later block of the first chunk (its units start on the block), which must go
// on as UTF-16 text in code for the file to be UTF-16.
KanjiCode detectUtf16Text(const std::uint8_t* buffer, std::uint32_t count, bool& pairOpen);
bool continuesUtf16Text(std::uint8_t code, const std::uint8_t* buffer, std::uint32_t count, bool& pairOpen);

// The byte order of text read as UTF-16 under /IW16: from its byte order mark, little-endian
// where it has none.
KanjiCode forcedUtf16Order(const std::uint8_t* buffer, std::uint32_t count);

// Whether a text in code begins with that code's byte order mark (UTF-8, UTF-16LE, UTF-16BE);
// false for every other code.
bool beginsWithByteOrderMark(std::uint8_t code, const std::uint8_t* buffer, std::uint32_t count);

// A NUL in a buffer of text in code: the unit U+0000 in UTF-16 (the buffer starts on a unit),
// a zero byte in every other code.
bool holdsNul(std::uint8_t code, const std::uint8_t* buffer, std::size_t count);

// The first newline of UTF-16 text in code as units (U+000D, U+000A), as detectNewline finds it
// in bytes (binary_and_newline.h): a newline kind of codes.h.
int detectUtf16Newline(std::uint8_t code, const std::uint8_t* buffer, std::uint32_t count, bool continued);

}  // namespace xel
