// Two quick tests on the first block of a file: does it look binary, and which newline comes
// first, as a newline kind (newlineNone, newlineCrLf, newlineLf, newlineCr of codes.h).
#pragma once
#include <cstdint>

namespace xel {

int detectBinary(const std::uint8_t* buffer, std::uint32_t count);
// continued: the buffer is a full block, and the next block may continue it. A CR that ends such
// a buffer may be the first half of a CR LF, which is not looked at: it decides nothing.
int detectNewline(const std::uint8_t* buffer, std::uint32_t count, bool continued);

}  // namespace xel
