// Handles and the device-information query. Handles 0, 1 and 2 are the process's standard
// descriptors, used as they are and never closed.
#pragma once
#include <cstdint>

namespace xel {

using Handle = int;
inline constexpr Handle standardInput = 0;
inline constexpr Handle standardOutput = 1;
inline constexpr Handle standardError = 2;

inline constexpr std::uint16_t deviceIsCharacter = 0x80;      // bit 7
inline constexpr std::uint16_t deviceIsConsoleOutput = 0x02;  // bit 1, with bit 7

// Opens /dev/null on any of handles 0, 1 and 2 that the process was started without, so that no
// file XEL opens later can take a standard handle's number (console text would land in it).
void openMissingStandardHandles();
// Whether the process was started without this standard handle: it holds /dev/null only as a
// placeholder, and text meant for it would be lost without a word.
bool wasMissingAtStart(Handle handle);

// The device information word of a handle, 0 when the query fails. On the standard handles a
// character device (terminal, /dev/null) sets bit 7, and a terminal also bit 1; regular files,
// pipes, FIFOs and sockets are files. A handle that XEL opened by name is a file only when it
// is a regular file: FIFOs, sockets and devices opened by name report bit 7.
std::uint16_t deviceInformation(Handle handle);
// A pipe, FIFO or socket: a file to the probes above, but one that is read as it comes, has no
// size and cannot be read twice.
bool isPipeOrSocket(Handle handle);

}  // namespace xel
