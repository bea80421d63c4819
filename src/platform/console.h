// Console text: written through to handle 2, nothing kept back between calls.
#pragma once
#include <string_view>

namespace xel {

// Writes the bytes to standard error, retrying after interruptions and partial writes.
// A refused write (standard error closed, or on a full disk) is dropped silently.
void writeConsole(std::string_view text);

// The host's line break: LF on POSIX.
inline constexpr std::string_view consoleLineBreak = "\n";

}  // namespace xel
