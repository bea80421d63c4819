// Everything that happens to output bytes on their way to the output file: newline conversion
// with the carried CR, the short-write and disk-full rule, and the trailing ^Z. The writing
// half of the host's file port (files/host_files.h); its writeBlock also ends the run, with
// error 6, on text for a standard output that was closed when the run started.
#pragma once
#include <cstdint>

#include <cstdint>

namespace xel {

struct FileConversion;  // convert/file_conversion.h
struct FileState;       // files/current_file.h

// The length writeAllOutput will write for a file converted in memory: the output blocks after
// newline conversion, less a trailing ^Z under /Z. Reserves the room for a rewrite in place.
std::int64_t finalOutputLength(FileState& fileState, const FileConversion& file);
// The byte order of the output's units when the output is UTF-16 text, else 0: newlines and ^Z
// are then units, and every piece handed to writeBlock holds whole units.
std::uint8_t outputUnitCode(const FileConversion& file);
// Writes the output blocks left after a conversion, drops a trailing ^Z, closes the output.
// False, with nothing written, when a file to be rewritten in place has changed since it was
// read.
bool writeAllOutput(FileState& fileState, FileConversion& file);

}  // namespace xel
