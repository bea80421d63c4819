// A NUL read from a file: no text in Shift-JIS, EUC, JIS, UTF-8 or UTF-16 holds one, so a NUL
// anywhere in a file that is rewritten in the code detected makes the file binary, and it is left
// as it was. Every read of a file applies this one rule, on one thread or several.
#pragma once
#include <cstddef>
#include <cstdint>

#include "detect/utf16_text.h"

namespace xel {

// Whether a NUL makes a file binary in a run: with output to standard output a file is always
// written, and a forced code converts whatever the file holds.
constexpr bool nulMeansBinaryFor(bool outputToStdout, bool inputCodeForced) {
    return !outputToStdout && !inputCodeForced;
}

// Whether count bytes of input in code (a buffer that starts on a UTF-16 unit) make the file
// binary: a NUL among them, the unit U+0000 in UTF-16 and a zero byte in every other code, where
// a NUL means binary.
inline bool readMakesBinary(bool nulMeansBinary, std::uint8_t code, const std::uint8_t* bytes, std::size_t count) {
    return nulMeansBinary && holdsNul(code, bytes, count);
}

}  // namespace xel
