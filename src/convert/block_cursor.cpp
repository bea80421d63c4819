#include "convert/block_cursor.h"

#include "convert/file_port.h"
#include "convert/jis_output.h"

namespace xel {

BlockCursor blockCursor;

void startCursors() {
    blockCursor.inputPosition = blockPool.blocks[filePlan.inputIndex];
    blockCursor.bytesLeft = filePlan.firstBlockSize;
    blockCursor.outputPosition = blockPool.blocks[0];
    blockCursor.roomLeft = blockSize;
}

int getByte() {
    // A block never holds 0 bytes; the loop only keeps a stray empty one from being read.
    while (blockCursor.bytesLeft == 0) {
        if (!nextInputBlock()) return endOfInput;
    }
    --blockCursor.bytesLeft;
    return *blockCursor.inputPosition++;
}

// At the end of the input the cursor stays where it is, so that the end is reached once, as
// getByte reaches it.
int peekByte() {
    while (blockCursor.bytesLeft == 0) {
        if (filePlan.fitsInMemory && filePlan.inputIndex >= filePlan.lastIndex) return endOfInput;
        if (!nextInputBlock()) return endOfInput;
    }
    return *blockCursor.inputPosition;
}

bool putByte(std::uint8_t byte) {
    *blockCursor.outputPosition++ = byte;
    if (--blockCursor.roomLeft != 0) return true;
    return nextOutputBlock();
}

bool putEscape(std::uint16_t word) {
    if (!putByte(escapeByte)) return false;
    const std::uint8_t intermediate = escapeIntermediate(word);
    if (intermediate != 0 && !putByte(intermediate)) return false;
    return putByte(escapeFinal(word));
}

void finishCursors() { filePlan.outputRoomLeft = static_cast<std::uint16_t>(blockCursor.roomLeft); }

bool nextInputBlock() {
    ++filePlan.inputIndex;
    if (filePlan.inputIndex <= filePlan.lastIndex) {
        const bool isLastOfFile = filePlan.inputIndex == filePlan.lastIndex && filePlan.fitsInMemory;
        blockCursor.inputPosition = blockPool.blocks[filePlan.inputIndex];
        blockCursor.bytesLeft = isLastOfFile ? filePlan.lastBlockSize : blockSize;
        return true;
    }
    if (filePlan.fitsInMemory) return false;
    refillInput();
    blockCursor.inputPosition = blockPool.blocks[1];
    return true;
}

// Reads the next chunk of a file larger than the pool into blocks 1 onward. Output lives in
// block 0 alone while a file streams, so nothing still to be written is overwritten.
void refillInput() {
    filePlan.inputIndex = 1;
    if (filePlan.sizeLeft > blockPool.capacity) {
        filePlan.lastIndex = blockPool.twoBlockMode ? 1 : static_cast<std::uint16_t>(blockPool.blockCount - 2);
        for (std::uint16_t index = 1; index <= filePlan.lastIndex; ++index) readBlock(index, blockSize);
        filePlan.sizeLeft -= blockPool.capacity;
        blockCursor.bytesLeft = blockSize;
        if (nulByteRead) endInputAtBinaryChunk();
        return;
    }
    std::uint16_t index = 1;
    while (filePlan.sizeLeft > blockSize) {
        readBlock(index, blockSize);
        filePlan.sizeLeft -= blockSize;
        ++index;
    }
    readBlock(index, static_cast<std::uint32_t>(filePlan.sizeLeft));
    closeInput();
    filePlan.lastIndex = index;
    filePlan.fitsInMemory = true;
    blockCursor.bytesLeft = index == 1 ? filePlan.lastBlockSize : blockSize;
    if (nulByteRead) endInputAtBinaryChunk();
}

// The chunk just read holds a NUL: the file is binary, and nothing of the chunk is converted.
// The input ends here, as at the end of the file; the pipeline then leaves the file as it was.
void endInputAtBinaryChunk() {
    closeInput();
    filePlan.lastIndex = 1;
    filePlan.fitsInMemory = true;
    blockCursor.bytesLeft = 0;
}

bool nextOutputBlock() {
    if (filePlan.streaming) {
        if (!flushOutputBlock(0)) return false;
    } else {
        ++filePlan.outputIndex;
        // The comparison uses the current inputIndex: a block read to its end still counts as
        // being read until a byte is asked for from the next one.
        if (filePlan.outputIndex >= filePlan.inputIndex && !switchToStreaming()) return false;
    }
    blockCursor.outputPosition = blockPool.blocks[filePlan.outputIndex];
    blockCursor.roomLeft = blockSize;
    return true;
}

bool switchToStreaming() {
    // Set first, so that the output opened is the temporary file (or standard output), never
    // the input's own path while its text is still being read.
    filePlan.streaming = true;
    openOutput();
    bool ok = true;
    for (std::uint16_t index = 0; ok && index < filePlan.outputIndex; ++index) ok = flushOutputBlock(index);
    filePlan.outputIndex = 0;
    return ok;
}

bool flushOutputBlock(std::uint16_t index) {
    const std::uint16_t handed = writeBlock(blockPool.blocks[index], blockSize, false);
    if (bytesWritten == handed) return true;
    // Only a character device comes back short; a disk file has ended the run in writeBlock.
    filePlan.outputStopped = true;
    return false;
}

}  // namespace xel
