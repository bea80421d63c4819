// Console text: written through to handle 2, nothing kept back between calls.
#pragma once
#include <string_view>

#include "platform/error_codes.h"
#include "platform/handles.h"

namespace xel {

// Writes the bytes to the console handle (standard error unless directConsoleTo said otherwise),
// retrying after interruptions and partial writes. A refused write (standard error closed, or on
// a full disk) is dropped; the first refusal is kept for directConsoleTo to report.
void writeConsole(std::string_view text);

// How the writes to a console handle went, from the moment it was chosen.
struct ConsoleWrites {
    bool readerGone = false;   // the reader of a pipe went away (EPIPE)
    DosError error = noError;  // any other refusal; a full disk is errorDiskFull
};

// Sends console text to handle from now on (standard output, for --help and --version) and
// reports how the writes to the handle it leaves went.
ConsoleWrites directConsoleTo(Handle handle);

// The host's line break: LF on POSIX.
inline constexpr std::string_view consoleLineBreak = "\n";

}  // namespace xel
