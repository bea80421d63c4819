// An in-memory stand-in for the file layer under the kernel, implementing its file port
// (convert/file_port.h): the input is a byte vector that readBlock serves in order, the output a
// byte vector that writeBlock appends to. The output can be made a device that takes fewer bytes
// than offered, or a disk that fills up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace xel::memory_files {

using Bytes = std::vector<std::uint8_t>;

enum class OutputKind { disk, device };

struct Record {
    Bytes input;
    std::size_t inputRead = 0;  // bytes served by readBlock so far
    int closeInputCalls = 0;
    bool nulMeansBinary = false;  // a NUL read sets nulByteRead, as in a file converted in place

    Bytes output;
    OutputKind outputKind = OutputKind::disk;
    // Total bytes the output takes before its writes come up short; none means no limit.
    std::optional<std::size_t> outputRoom;
    int openOutputCalls = 0;
    std::size_t inputReadAtOpen = 0;     // inputRead when openOutput was called
    bool streamingAtOpen = false;        // filePlan.streaming when openOutput was called
    std::uint16_t inputIndexAtOpen = 0;  // filePlan.inputIndex when openOutput was called
    bool writeWhileClosed = false;       // writeBlock was called before openOutput
    std::vector<std::uint32_t> writeLengths;
    std::vector<bool> finalWrites;
    int gatheredWrites = 0;  // calls of writeRuns, each also recorded above as its blocks
};

extern Record files;

// Starts a new file: clears the record and takes the input.
void resetFiles(Bytes input);

// What the per-file analysis does before a converter runs, for the input taken by resetFiles:
// plans the file, reads its first chunk, and opens the output of a file that streams from the
// start or closes the input of one held in memory.
void readFirstChunk();

// What stream mode does with a piece of standard input read from a device (1 to 32768 bytes):
// block 1 holds the piece, block 0 the output, and the output is open.
void startPiece(const Bytes& piece);

// What the output writer does at the end of a file, without newline conversion or ^Z: opens the
// output of a file held in memory and writes what is left in the blocks.
void writeRemainingOutput();

}  // namespace xel::memory_files
