// The kernel's file port: everything the kernel (the block cursors, the converters and their
// dispatch, the parallel road) needs from the files it converts. The file layer implements it
// over the host's files (files/host_files.h); the kernel's tests, the benchmark and the fuzz
// targets have stand-ins of their own that keep the files in memory. A port is called once per
// block at most, never per byte. Nothing in convert/ or detect/ reaches the file layer any
// other way.
#pragma once
#include <cstddef>
#include <cstdint>

namespace xel {

struct FileConversion;

// A stretch of output bytes held in a buffer of the caller's.
struct OutputRun {
    const std::uint8_t* bytes;
    std::size_t count;
};

class FilePort {
public:
    // Reads exactly count bytes (1 to 32768) of the input into block index of the file's pool;
    // ends the run otherwise. A block that makes the file binary by a NUL (readMakesBinary,
    // detect/binary_by_nul.h, with the NUL rule's switch of the file's settings) sets its
    // nulByteRead.
    virtual void readBlock(FileConversion& file, std::uint16_t index, std::uint32_t count) = 0;
    // Beside a parallel conversion, a reader thread takes the input: reads exactly count bytes at
    // the input's position into the caller's buffer and returns 0, or the error with which
    // readBlock would end the run. It changes no state of the file or the run and never ends it:
    // the main thread acts on the error with failAtRead where the one-thread road would have read.
    virtual std::uint8_t readInputInto(std::uint8_t* buffer, std::uint32_t count) = 0;
    [[noreturn]] virtual void failAtRead(std::uint8_t error) = 0;
    // No more of the input is read.
    virtual void closeInput() = 0;
    // Creates the output of a file whose text is written while it is converted (a file that
    // streams, and standard input from a device): standard output or the temporary file.
    virtual void openOutput(FileConversion& file) = 0;
    // Newline-converts and writes length output bytes (0 to 32768); returns the count handed to
    // the last write, which the file's bytesWritten undercuts only when the output is not a disk
    // file and took less (the reader of standard output has gone). A short write to a disk file
    // ends the run with "Disk full." and never returns. finalWrite: one of the writes at the end
    // of a file.
    virtual std::uint16_t writeBlock(FileConversion& file, const std::uint8_t* source, std::uint32_t length,
                                     bool finalWrite) = 0;
    // Writes the runs in order, their whole length in as few writes as the output allows, with
    // writeBlock's rules for what is not a final write: exactly the bytes and the outcome of
    // handing the same bytes to writeBlock a block at a time. True when all of it went out; false
    // when the reader of the output has gone (the output stops, the run goes on). A short write
    // to anything else ends the run with "Disk full." and never returns.
    virtual bool writeRuns(FileConversion& file, const OutputRun* runs, std::size_t count) = 0;

protected:
    FilePort() = default;
    FilePort(const FilePort&) = default;
    FilePort& operator=(const FilePort&) = default;
    ~FilePort() = default;
};

}  // namespace xel
