// Everything that happens to output bytes on their way to the output file: newline conversion
// with the carried CR, the short-write and disk-full rule, and the trailing ^Z. Implements
// writeBlock and bytesWritten of the kernel's file port; writeBlock also ends the run, with
// error 6, on text for a standard output that was closed when the run started.
#pragma once
#include <cstdint>

#include "convert/file_port.h"

namespace xel {

// The length writeAllOutput will write for a file converted in memory: the output blocks after
// newline conversion, less a trailing ^Z under /Z. Reserves the room for a rewrite in place.
std::int64_t finalOutputLength();
// The byte order of the output's units when the output is UTF-16 text, else 0: newlines and ^Z
// are then units, and every piece handed to writeBlock holds whole units.
std::uint8_t outputUnitCode();
// Writes the output blocks left after a conversion, drops a trailing ^Z, closes the output.
// False, with nothing written, when a file to be rewritten in place has changed since it was
// read.
bool writeAllOutput();

}  // namespace xel
