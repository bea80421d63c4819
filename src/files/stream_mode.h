// Standard input as a filter: redirected from a file (or a spooled pipe) it is one file; from a
// device it is read and converted piece by piece.
#pragma once
#include <cstdint>

namespace xel {

std::int64_t standardInputSize();
std::uint32_t readStandardInput();
void runStreamMode();

}  // namespace xel
