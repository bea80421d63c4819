// The kernel's file port: everything the kernel (code detection, the block pool, the block
// cursors, the converters and their dispatch) needs from the files it converts. The file layer
// implements it (files/input_output.cpp, files/output_writer.cpp, files/current_file.cpp); so do
// the stand-ins that keep files in memory under the kernel's tests, benchmarks and fuzz targets.
// Nothing in convert/ or detect/ reaches the file layer any other way.
#pragma once
#include <cstddef>
#include <cstdint>

// The blocks that every converted byte passes through, and the per-file plan that lays the
// file out over them.
#include "files/block_pool.h"

namespace xel {

// The first block of the current file looked binary: it is copied unchanged, whatever the codes.
extern bool isBinary;

// Reads exactly count bytes (1 to 32768) of the input into block index; ends the run otherwise.
void readBlock(std::uint16_t index, std::uint32_t count);
// A block read made the file binary by a NUL (readMakesBinary, detect/binary_by_nul.h): it is
// left as it was. A chunk that holds one ends the input of the conversion (refillInput).
extern bool nulByteRead;
// Beside a parallel conversion, a reader thread takes the input: readInputInto reads exactly
// count bytes at the input's position into the caller's buffer and returns 0, or the error with
// which readBlock would end the run. It changes no state of the run and never ends it: the main
// thread acts on the error with failAtRead where the one-thread road would have read.
std::uint8_t readInputInto(std::uint8_t* buffer, std::uint32_t count);
[[noreturn]] void failAtRead(std::uint8_t error);
// Whether a NUL makes the file binary in this run: what every read hands to readMakesBinary
// (for the host's files, nulMeansBinaryFor of the run's settings).
bool nulMeansBinary();
// No more of the input is read.
void closeInput();
// Creates the output of a file whose text is written while it is converted (a file that streams,
// and standard input from a device): standard output or the temporary file.
void openOutput();
// Newline-converts and writes length output bytes (0 to 32768); returns the count handed to the
// last write, which bytesWritten undercuts only when the output is not a disk file and took less
// (the reader of standard output has gone). A short write to a disk file ends the run with
// "Disk full." and never returns. finalWrite: one of the writes at the end of a file.
std::uint16_t writeBlock(const std::uint8_t* source, std::uint32_t length, bool finalWrite);
// What the latest write of writeBlock really transferred.
extern std::uint16_t bytesWritten;

// A stretch of output bytes held in a buffer of the caller's.
struct OutputRun {
    const std::uint8_t* bytes;
    std::size_t count;
};
// Writes the runs in order, their whole length in as few writes as the output allows, with
// writeBlock's rules for what is not a final write: exactly the bytes and the outcome of handing
// the same bytes to writeBlock a block at a time. True when all of it went out; false when the
// reader of the output has gone (the output stops, the run goes on). A short write to anything
// else ends the run with "Disk full." and never returns.
bool writeRuns(const OutputRun* runs, std::size_t count);

}  // namespace xel
