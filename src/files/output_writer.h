// Everything that happens to output bytes on their way to the output file: newline conversion
// with the carried CR, the short-write and disk-full rule, and the trailing ^Z.
#pragma once
#include <cstdint>

namespace xel {

extern std::uint8_t newlineConversion;  // 0 none, 1 CR LF, 2 LF, 3 CR, for the current file
extern std::uint8_t crCarry;            // CR when the last piece converted ended with a CR
extern std::uint16_t bytesWritten;      // transferred by the latest write of writeBlock

// Newline-converts and writes length bytes (0 to 32768); returns the count handed to the last
// write, which bytesWritten undercuts only when the reader of standard output has gone. Any other
// short write ends the run with "Disk full." and never returns; so does text for a standard
// output that was closed when the run started, with error 6.
std::uint16_t writeBlock(const std::uint8_t* source, std::uint32_t length, bool finalWrite);
// The length writeAllOutput will write for a file converted in memory: the output blocks after
// newline conversion, less a trailing ^Z under /Z. Reserves the room for a rewrite in place.
std::int64_t finalOutputLength();
// Writes the output blocks left after a conversion, drops a trailing ^Z, closes the output.
void writeAllOutput();

}  // namespace xel
