// An in-memory stand-in for the file layer under the kernel, implementing its file port
// (convert/file_port.h) as MemoryFiles: the input is a byte vector that readBlock serves in order,
// the output a byte vector that writeBlock appends to. The output can be made a device that takes fewer bytes
// than offered, or a disk that fills up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "convert/file_conversion.h"
#include "files/block_pool.h"

namespace xel::memory_files {

using Bytes = std::vector<std::uint8_t>;

enum class OutputKind { disk, device };

struct Record {
    Bytes input;
    std::size_t inputRead = 0;  // bytes served by readBlock so far
    int closeInputCalls = 0;

    Bytes output;
    OutputKind outputKind = OutputKind::disk;
    // Total bytes the output takes before its writes come up short; none means no limit.
    std::optional<std::size_t> outputRoom;
    int openOutputCalls = 0;
    std::size_t inputReadAtOpen = 0;     // inputRead when openOutput was called
    bool streamingAtOpen = false;        // plan.streaming when openOutput was called
    std::uint16_t inputIndexAtOpen = 0;  // plan.inputIndex when openOutput was called
    bool writeWhileClosed = false;       // writeBlock was called before openOutput
    std::vector<std::uint32_t> writeLengths;
    std::vector<bool> finalWrites;
    int gatheredWrites = 0;  // calls of writeRuns, each also recorded above as its blocks
};

extern Record files;

// The pool of the kernel's tests, over which each file is made: usePool sizes it.
extern BlockPool pool;

class MemoryFiles final : public FilePort {
public:
    void readBlock(FileConversion& file, std::uint16_t index, std::uint32_t count) override;
    std::uint8_t readInputInto(std::uint8_t* buffer, std::uint32_t count) override;
    [[noreturn]] void failAtRead(std::uint8_t error) override;
    void closeInput() override;
    void openOutput(FileConversion& file) override;
    std::uint16_t writeBlock(FileConversion& file, const std::uint8_t* source, std::uint32_t length,
                             bool finalWrite) override;
    bool writeRuns(FileConversion& file, const OutputRun* runs, std::size_t count) override;
};

// What the next file starts with besides the run's settings: the kernel's tests name the code of
// the file in runSettings.inputCode, and its first flags here. The flags hold for every file until
// a test changes them; the NUL rule's switch is the in-memory files' own, and holds for the next
// file alone.
struct FileStart {
    bool isBinary = false;
    bool atStartOfText = true;
    bool nulMeansBinary = false;  // a NUL read sets nulByteRead, as in a file converted in place
};
extern FileStart nextFile;

// The file under test, over the tests' pool and these files: made afresh by resetFiles with the
// settings of the run (runSettings), the code runSettings.inputCode and what nextFile says.
FileConversion& conversion();

// Starts a new file: clears the record, takes the input and makes the file's conversion.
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
