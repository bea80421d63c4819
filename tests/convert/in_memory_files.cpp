#include "convert/in_memory_files.h"

#include <algorithm>
#include <cstring>

#include "convert/file_port.h"
#include "detect/binary_by_nul.h"
#include "driver/run_settings.h"
#include "platform/error_codes.h"
#include "report/run_end.h"

namespace xel {

// The rest of the kernel's file port; the program has them with the current file's state and in
// the output writer.
bool isBinary = false;
bool nulByteRead = false;
std::uint16_t bytesWritten = 0;

namespace memory_files {

Record files;

void resetFiles(Bytes input) {
    files = Record{};
    files.input = std::move(input);
    // The port's flags of the file start afresh with it, as startFile starts them for a real file.
    nulByteRead = false;
    bytesWritten = 0;
}

void readFirstChunk() {
    filePlan.sizeLeft = static_cast<std::int64_t>(files.input.size());
    planFile();
    for (std::uint16_t index = filePlan.inputIndex; index <= filePlan.lastIndex; ++index) {
        readFirstChunkBlock(index);
    }
    endFirstChunk();
    if (filePlan.streaming) openOutput();
}

void startPiece(const Bytes& piece) {
    resetFiles({});
    filePlan.streaming = true;
    filePlan.fitsInMemory = true;
    filePlan.outputIndex = 0;
    filePlan.inputIndex = 1;
    filePlan.lastIndex = 1;
    filePlan.outputStopped = false;
    filePlan.firstBlockSize = static_cast<std::uint16_t>(piece.size());
    std::memcpy(blockPool.blocks[1], piece.data(), piece.size());
    openOutput();
}

void writeRemainingOutput() {
    if (!filePlan.streaming) openOutput();
    writeOutputBlocks(outputBlocksLeft());
}

}  // namespace memory_files

using memory_files::files;

void readBlock(std::uint16_t index, std::uint32_t count) {
    if (index >= blockPool.blockCount || count == 0 || count > blockSize) failWith(errorShortRead);
    if (files.input.size() - files.inputRead < count) failWith(errorShortRead);
    std::memcpy(blockPool.blocks[index], files.input.data() + files.inputRead, count);
    if (readMakesBinary(files.nulMeansBinary, runSettings.inputCode, blockPool.blocks[index], count))
        nulByteRead = true;
    files.inputRead += count;
}

std::uint8_t readInputInto(std::uint8_t* buffer, std::uint32_t count) {
    if (files.input.size() - files.inputRead < count) return errorShortRead;
    std::memcpy(buffer, files.input.data() + files.inputRead, count);
    files.inputRead += count;
    return 0;
}

void failAtRead(std::uint8_t error) { failWith(error); }

bool nulMeansBinary() { return files.nulMeansBinary; }

void closeInput() { ++files.closeInputCalls; }

void openOutput() {
    ++files.openOutputCalls;
    files.inputReadAtOpen = files.inputRead;
    files.streamingAtOpen = filePlan.streaming;
    files.inputIndexAtOpen = filePlan.inputIndex;
}

std::uint16_t writeBlock(const std::uint8_t* source, std::uint32_t length, bool finalWrite) {
    if (files.openOutputCalls == 0) files.writeWhileClosed = true;
    files.writeLengths.push_back(length);
    files.finalWrites.push_back(finalWrite);
    std::size_t taken = length;
    if (files.outputRoom) {
        taken = std::min<std::size_t>(length, *files.outputRoom);
        *files.outputRoom -= taken;
    }
    files.output.insert(files.output.end(), source, source + taken);
    bytesWritten = static_cast<std::uint16_t>(taken);
    if (taken < length && files.outputKind == memory_files::OutputKind::disk) failWith(errorDiskFull);
    return static_cast<std::uint16_t>(length);
}

// As writeBlock would take the same bytes a block at a time: each block is recorded as a write
// of its own, so that a gathered write compares with the blocks it stands for.
bool writeRuns(const OutputRun* runs, std::size_t count) {
    ++files.gatheredWrites;
    memory_files::Bytes joined;
    for (std::size_t i = 0; i < count; ++i) joined.insert(joined.end(), runs[i].bytes, runs[i].bytes + runs[i].count);
    for (std::size_t done = 0; done < joined.size(); done += blockSize) {
        const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(blockSize, joined.size() - done));
        const std::uint16_t handed = writeBlock(joined.data() + done, length, false);
        if (bytesWritten != handed) return false;
    }
    return true;
}

}  // namespace xel
