/*
 * Drives one file conversion at a time over byte vectors. resetFiles rebuilds the shared record
 * and the current conversion, readFirstChunk or startPiece then prepares its plan and blocks, and
 * writeRemainingOutput flushes what a converter left behind. The conversion reaches its input and
 * output through memoryFiles, which moves the bytes and notes the calls in the same record that
 * tests inspect.
 */
#include "convert/in_memory_files.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "convert/file_conversion.h"
#include "detect/binary_by_nul.h"
#include "driver/run_settings.h"
#include "files/kernel_settings.h"
#include "platform/error_codes.h"
#include "report/run_end.h"

namespace xel::memory_files {

Record files;
BlockPool pool;
FileStart nextFile;

namespace {

MemoryFiles memoryFiles;
std::optional<FileConversion> current;

}  // namespace

// The first use makes a file with empty input. A later resetFiles destroys that conversion, so
// fetch the reference again after it.
FileConversion& conversion() {
    if (!current) resetFiles({});
    return *current;
}

// Replacing the whole record also clears outputRoom and outputKind, so a test sets those after
// this call.
void resetFiles(Bytes input) {
    files = Record{};
    files.input = std::move(input);
    current.reset();
    KernelSettings settings = kernelSettingsOfRun();
    settings.nulMeansBinary = nextFile.nulMeansBinary;
    // Cleared once copied, so any reset uses the switch up, including the one inside startPiece.
    nextFile.nulMeansBinary = false;
    current.emplace(settings, pool, memoryFiles);
    current->inputCode = runSettings.inputCode;
    current->isBinary = nextFile.isBinary;
    current->atStartOfText = nextFile.atStartOfText;
}

void readFirstChunk() {
    FileConversion& file = conversion();
    file.plan.sizeLeft = static_cast<std::int64_t>(files.input.size());
    planFile(file);
    for (std::uint16_t index = file.plan.inputIndex; index <= file.plan.lastIndex; ++index) {
        readFirstChunkBlock(file, index);
    }
    endFirstChunk(file);
    // A file held in memory is opened later by writeRemainingOutput, which tests the same flag, so
    // the output is opened once either way.
    if (file.plan.streaming) file.port.openOutput(file);
}

void startPiece(const Bytes& piece) {
    // The reset comes first because it replaces the plan filled in below. The record's input stays
    // empty: the piece goes straight into block 1, so the pool needs at least two blocks.
    resetFiles({});
    FileConversion& file = conversion();
    FilePlan& plan = file.plan;
    plan.streaming = true;
    plan.fitsInMemory = true;
    plan.outputIndex = 0;
    plan.inputIndex = 1;
    plan.lastIndex = 1;
    plan.outputStopped = false;
    plan.firstBlockSize = static_cast<std::uint16_t>(piece.size());
    std::memcpy(file.pool.blocks[1], piece.data(), piece.size());
    file.port.openOutput(file);
}

void writeRemainingOutput() {
    FileConversion& file = conversion();
    if (!file.plan.streaming) file.port.openOutput(file);
    writeOutputBlocks(file, outputBlocksLeft(file));
}

void MemoryFiles::readBlock(FileConversion& file, std::uint16_t index, std::uint32_t count) {
    if (index >= file.pool.blockCount || count == 0 || count > blockSize) failWith(errorShortRead);
    // Checked before the copy, so inputRead never passes the input's size and the unsigned
    // subtraction cannot wrap.
    if (files.input.size() - files.inputRead < count) failWith(errorShortRead);
    std::memcpy(file.pool.blocks[index], files.input.data() + files.inputRead, count);
    if (readMakesBinary(file.settings.nulMeansBinary, file.inputCode, file.pool.blocks[index], count))
        file.nulByteRead = true;
    files.inputRead += count;
}

// Reports a short input by its return value instead of failing, and leaves the read position where
// it was.
std::uint8_t MemoryFiles::readInputInto(std::uint8_t* buffer, std::uint32_t count) {
    if (files.input.size() - files.inputRead < count) return errorShortRead;
    std::memcpy(buffer, files.input.data() + files.inputRead, count);
    files.inputRead += count;
    return 0;
}

void MemoryFiles::failAtRead(std::uint8_t error) { failWith(error); }

void MemoryFiles::closeInput() { ++files.closeInputCalls; }

void MemoryFiles::openOutput(FileConversion& file) {
    ++files.openOutputCalls;
    files.inputReadAtOpen = files.inputRead;
    files.streamingAtOpen = file.plan.streaming;
    files.inputIndexAtOpen = file.plan.inputIndex;
}

// Returns the length offered even when less was taken; bytesWritten carries the real count. With
// room for 10 bytes, two writes of 8 take 8 and then 2: a disk then fails, a device returns 8 with
// bytesWritten 2.
std::uint16_t MemoryFiles::writeBlock(FileConversion& file, const std::uint8_t* source, std::uint32_t length,
                                      bool finalWrite) {
    if (files.openOutputCalls == 0) files.writeWhileClosed = true;
    files.writeLengths.push_back(length);
    files.finalWrites.push_back(finalWrite);
    std::size_t taken = length;
    if (files.outputRoom) {
        taken = std::min<std::size_t>(length, *files.outputRoom);
        *files.outputRoom -= taken;
    }
    files.output.insert(files.output.end(), source, source + taken);
    file.bytesWritten = static_cast<std::uint16_t>(taken);
    if (taken < length && files.outputKind == OutputKind::disk) failWith(errorDiskFull);
    return static_cast<std::uint16_t>(length);
}

// As writeBlock would take the same bytes a block at a time: each block is recorded as a write
// of its own, so that a gathered write compares with the blocks it stands for.
bool MemoryFiles::writeRuns(FileConversion& file, const OutputRun* runs, std::size_t count) {
    ++files.gatheredWrites;
    Bytes joined;
    // Joined first because a block may span several runs.
    for (std::size_t i = 0; i < count; ++i) joined.insert(joined.end(), runs[i].bytes, runs[i].bytes + runs[i].count);
    for (std::size_t done = 0; done < joined.size(); done += blockSize) {
        const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(blockSize, joined.size() - done));
        const std::uint16_t handed = writeBlock(file, joined.data() + done, length, false);
        // Only a device gets here with a short write, since a disk has already failed inside
        // writeBlock. The remaining blocks are not offered.
        if (file.bytesWritten != handed) return false;
    }
    return true;
}

}  // namespace xel::memory_files
