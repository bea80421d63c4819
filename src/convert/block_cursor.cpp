#include "convert/block_cursor.h"

#include "convert/jis_output.h"

namespace xel {

void startCursors(FileConversion& file) {
    file.cursor.inputPosition = file.pool.blocks[file.plan.inputIndex];
    file.cursor.bytesLeft = file.plan.firstBlockSize;
    file.cursor.outputPosition = file.pool.blocks[0];
    file.cursor.roomLeft = blockSize;
}

int getByte(FileConversion& file) {
    // A block never holds 0 bytes; the loop only keeps a stray empty one from being read.
    while (file.cursor.bytesLeft == 0) {
        if (!nextInputBlock(file)) return endOfInput;
    }
    --file.cursor.bytesLeft;
    return *file.cursor.inputPosition++;
}

// At the end of the input the cursor stays where it is, so that the end is reached once, as
// getByte reaches it.
int peekByte(FileConversion& file) {
    while (file.cursor.bytesLeft == 0) {
        if (file.plan.fitsInMemory && file.plan.inputIndex >= file.plan.lastIndex) return endOfInput;
        if (!nextInputBlock(file)) return endOfInput;
    }
    return *file.cursor.inputPosition;
}

bool putByte(FileConversion& file, std::uint8_t byte) {
    *file.cursor.outputPosition++ = byte;
    if (--file.cursor.roomLeft != 0) return true;
    return nextOutputBlock(file);
}

bool putEscape(FileConversion& file, std::uint16_t word) {
    if (!putByte(file, escapeByte)) return false;
    const std::uint8_t intermediate = escapeIntermediate(word);
    if (intermediate != 0 && !putByte(file, intermediate)) return false;
    return putByte(file, escapeFinal(word));
}

void finishCursors(FileConversion& file) {
    file.plan.outputRoomLeft = static_cast<std::uint16_t>(file.cursor.roomLeft);
}

bool nextInputBlock(FileConversion& file) {
    ++file.plan.inputIndex;
    if (file.plan.inputIndex <= file.plan.lastIndex) {
        const bool isLastOfFile = file.plan.inputIndex == file.plan.lastIndex && file.plan.fitsInMemory;
        file.cursor.inputPosition = file.pool.blocks[file.plan.inputIndex];
        file.cursor.bytesLeft = isLastOfFile ? file.plan.lastBlockSize : blockSize;
        return true;
    }
    if (file.plan.fitsInMemory) return false;
    refillInput(file);
    file.cursor.inputPosition = file.pool.blocks[1];
    return true;
}

// Reads the next chunk of a file larger than the pool into blocks 1 onward. Output lives in
// block 0 alone while a file streams, so nothing still to be written is overwritten.
void refillInput(FileConversion& file) {
    file.plan.inputIndex = 1;
    if (file.plan.sizeLeft > file.pool.capacity) {
        file.plan.lastIndex = file.pool.twoBlockMode ? 1 : static_cast<std::uint16_t>(file.pool.blockCount - 2);
        for (std::uint16_t index = 1; index <= file.plan.lastIndex; ++index)
            file.port.readBlock(file, index, blockSize);
        file.plan.sizeLeft -= file.pool.capacity;
        file.cursor.bytesLeft = blockSize;
        if (file.nulByteRead) endInputAtBinaryChunk(file);
        return;
    }
    std::uint16_t index = 1;
    while (file.plan.sizeLeft > blockSize) {
        file.port.readBlock(file, index, blockSize);
        file.plan.sizeLeft -= blockSize;
        ++index;
    }
    file.port.readBlock(file, index, static_cast<std::uint32_t>(file.plan.sizeLeft));
    file.port.closeInput();
    file.plan.lastIndex = index;
    file.plan.fitsInMemory = true;
    file.cursor.bytesLeft = index == 1 ? file.plan.lastBlockSize : blockSize;
    if (file.nulByteRead) endInputAtBinaryChunk(file);
}

// The chunk just read holds a NUL: the file is binary, and nothing of the chunk is converted.
// The input ends here, as at the end of the file; the pipeline then leaves the file as it was.
void endInputAtBinaryChunk(FileConversion& file) {
    file.port.closeInput();
    file.plan.lastIndex = 1;
    file.plan.fitsInMemory = true;
    file.cursor.bytesLeft = 0;
}

bool nextOutputBlock(FileConversion& file) {
    if (file.plan.streaming) {
        if (!flushOutputBlock(file, 0)) return false;
    } else {
        ++file.plan.outputIndex;
        // The comparison uses the current inputIndex: a block read to its end still counts as
        // being read until a byte is asked for from the next one.
        if (file.plan.outputIndex >= file.plan.inputIndex && !switchToStreaming(file)) return false;
    }
    file.cursor.outputPosition = file.pool.blocks[file.plan.outputIndex];
    file.cursor.roomLeft = blockSize;
    return true;
}

bool switchToStreaming(FileConversion& file) {
    // Set first, so that the output opened is the temporary file (or standard output), never
    // the input's own path while its text is still being read.
    file.plan.streaming = true;
    file.port.openOutput(file);
    bool ok = true;
    for (std::uint16_t index = 0; ok && index < file.plan.outputIndex; ++index) ok = flushOutputBlock(file, index);
    file.plan.outputIndex = 0;
    return ok;
}

bool flushOutputBlock(FileConversion& file, std::uint16_t index) {
    const std::uint16_t handed = file.port.writeBlock(file, file.pool.blocks[index], blockSize, false);
    if (file.bytesWritten == handed) return true;
    // Only a character device comes back short; a disk file has ended the run in writeBlock.
    file.plan.outputStopped = true;
    return false;
}

}  // namespace xel
