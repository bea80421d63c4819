#include "discard_files.h"

#include <cstring>

#include "convert/file_port.h"
#include "platform/error_codes.h"
#include "report/run_end.h"

namespace xel {

// The rest of the kernel's file port; the program has them with the current file's state and in
// the output writer.
bool isBinary = false;
bool nulByteRead = false;
std::uint16_t bytesWritten = 0;

namespace bench {
DiscardFiles discardFiles;
}

using bench::discardFiles;

void readBlock(std::uint16_t index, std::uint32_t count) {
    if (discardFiles.inputSize - discardFiles.inputRead < count) failWith(errorShortRead);
    std::memcpy(blockPool.blocks[index], discardFiles.input + discardFiles.inputRead, count);
    discardFiles.inputRead += count;
}

std::uint8_t readInputInto(std::uint8_t* buffer, std::uint32_t count) {
    if (discardFiles.inputSize - discardFiles.inputRead < count) return errorShortRead;
    std::memcpy(buffer, discardFiles.input + discardFiles.inputRead, count);
    discardFiles.inputRead += count;
    return 0;
}

void failAtRead(std::uint8_t error) { failWith(error); }

bool nulMeansBinary() { return false; }

void closeInput() {}

void openOutput() {}

std::uint16_t writeBlock(const std::uint8_t* source, std::uint32_t length, bool) {
    discardFiles.outputBytes += length;
    if (discardFiles.keptOutput != nullptr)
        discardFiles.keptOutput->insert(discardFiles.keptOutput->end(), source, source + length);
    bytesWritten = static_cast<std::uint16_t>(length);
    return static_cast<std::uint16_t>(length);
}

bool writeRuns(const OutputRun* runs, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        discardFiles.outputBytes += runs[i].count;
        if (discardFiles.keptOutput != nullptr)
            discardFiles.keptOutput->insert(discardFiles.keptOutput->end(), runs[i].bytes,
                                            runs[i].bytes + runs[i].count);
    }
    return true;
}

}  // namespace xel
