/*
 * Serves the kernel's reads from a byte range in memory and counts what it writes, through one
 * shared object whose input fields the caller sets before each file. Both read methods advance the
 * same position, and writes are reported as taken in full, so a conversion never meets a full disk
 * here.
 */
#include "discard_files.h"

#include <cstring>

#include "convert/file_conversion.h"
#include "platform/error_codes.h"
#include "report/run_end.h"

namespace xel::bench {

DiscardFiles discardFiles;

void DiscardFiles::readBlock(FileConversion& file, std::uint16_t index, std::uint32_t count) {
    // inputRead never passes inputSize, so the unsigned difference cannot wrap. A request beyond
    // the end copies nothing.
    if (inputSize - inputRead < count) failWith(errorShortRead);
    std::memcpy(file.pool.blocks[index], input + inputRead, count);
    inputRead += count;
}

std::uint8_t DiscardFiles::readInputInto(std::uint8_t* buffer, std::uint32_t count) {
    if (inputSize - inputRead < count) return errorShortRead;
    std::memcpy(buffer, input + inputRead, count);
    inputRead += count;
    return 0;
}

void DiscardFiles::failAtRead(std::uint8_t error) { failWith(error); }

std::uint16_t DiscardFiles::writeBlock(FileConversion& file, const std::uint8_t* source, std::uint32_t length, bool) {
    outputBytes += length;
    if (keptOutput != nullptr) keptOutput->insert(keptOutput->end(), source, source + length);
    file.bytesWritten = static_cast<std::uint16_t>(length);
    return static_cast<std::uint16_t>(length);
}

bool DiscardFiles::writeRuns(FileConversion&, const OutputRun* runs, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        outputBytes += runs[i].count;
        if (keptOutput != nullptr) keptOutput->insert(keptOutput->end(), runs[i].bytes, runs[i].bytes + runs[i].count);
    }
    return true;
}

}  // namespace xel::bench
