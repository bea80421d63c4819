// Standard input as a filter: redirected from a file (or a spooled pipe) it is one file; from a
// device it is read and converted piece by piece.
#pragma once
#include <cstdint>

namespace xel {

std::int64_t standardInputSize();
// One read of at most 32768 - offset bytes into the piece block (piece) at offset; 0 at the end.
std::uint32_t readStandardInput(std::uint8_t* piece, std::uint32_t offset);
void runStreamMode();

}  // namespace xel
