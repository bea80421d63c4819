// What the converter fuzz targets share: a file converted as the per-file pipeline converts it,
// under a pool whose blocks are poisoned first, and a piece of standard input as stream mode
// converts it, both against the in-memory stand-in of the file layer.
#pragma once
#include <cstring>
#include <optional>

#include "convert/block_cursor.h"
#include "convert/converters.h"
#include "convert/file_port.h"
#include "convert/in_memory_files.h"
#include "fuzz_check.h"
#include "report/run_end.h"

namespace xel::fuzz {

using memory_files::Bytes;
using memory_files::files;
using Converter = void (*)();

void usePool(int blocks) { allocateBlockPoolFrom(static_cast<std::int64_t>(blocks) * blockSize + 1024); }

// Every block holds the poison byte before the file is read, so that a converter that reads a
// byte it was not given, or a final write that takes one the converter did not put, shows up as
// a difference between layouts.
void poisonBlocks(std::uint8_t poison) {
    for (std::uint16_t i = 0; i < blockPool.blockCount; ++i) std::memset(blockPool.blocks[i], poison, blockSize);
}

struct Run {
    Bytes output;
    bool stopped = false;
    bool unconvertible = false;   // unconvertibleFound
    bool wholeInputRead = false;  // read to its end and closed once
    std::optional<int> endedWith;
};

// One file as the per-file pipeline converts it: plan, read the first chunk, open the output of
// a file that streams from the start, convert, then write what is left in the blocks.
Run convertFile(const Bytes& input, Converter converter, std::uint8_t poison,
                std::optional<std::size_t> outputRoom, memory_files::OutputKind kind) {
    poisonBlocks(poison);
    memory_files::resetFiles(input);
    files.outputRoom = outputRoom;
    files.outputKind = kind;
    Run run;
    try {
        memory_files::readFirstChunk();
        unconvertibleFound = false;
        converter();
        FUZZ_CHECK(filePlan.outputRoomLeft <= blockSize, "outputRoomLeft %u", filePlan.outputRoomLeft);
        FUZZ_CHECK(!filePlan.streaming || filePlan.outputIndex == 0, "streaming with output block %u",
                   filePlan.outputIndex);
        if (!filePlan.outputStopped) {
            if (!filePlan.streaming) openOutput();
            writeOutputBlocks(outputBlocksLeft());
        }
    } catch (const RunEnd& end) {
        run.endedWith = end.exitCode;
    }
    FUZZ_CHECK(!files.writeWhileClosed, "a block was written before the output was opened");
    FUZZ_CHECK(files.openOutputCalls <= 1, "output opened %d times", files.openOutputCalls);
    run.output = files.output;
    run.stopped = filePlan.outputStopped;
    run.unconvertible = unconvertibleFound;
    run.wholeInputRead = files.inputRead == input.size() && files.closeInputCalls == 1;
    return run;
}

// One piece of standard input read from a device, as stream mode converts it: block 1 holds the
// piece, block 0 the output, written out every time it fills and at the end.
Bytes convertPiece(const Bytes& piece, Converter converter, std::uint8_t poison) {
    poisonBlocks(poison);
    memory_files::resetFiles({});
    filePlan.streaming = true;
    filePlan.fitsInMemory = true;
    filePlan.outputIndex = 0;
    filePlan.inputIndex = 1;
    filePlan.lastIndex = 1;
    filePlan.outputStopped = false;
    filePlan.firstBlockSize = static_cast<std::uint16_t>(piece.size());
    std::memcpy(blockPool.blocks[1], piece.data(), piece.size());
    openOutput();
    unconvertibleFound = false;
    converter();
    FUZZ_CHECK(!filePlan.outputStopped && filePlan.outputIndex == 0, "a piece stopped or left output block %u",
               filePlan.outputIndex);
    writeBlock(blockPool.blocks[0], blockSize - filePlan.outputRoomLeft, false);
    return files.output;
}

}  // namespace xel::fuzz
