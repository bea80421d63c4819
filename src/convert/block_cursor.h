// The pair of cursors through which every converter reads its input and writes its output, over
// the blocks of the pool as the file plan lays them out.
//
// Input moves to the next block lazily, only when a byte is asked for past the end of the
// current one, and a file larger than the pool is refilled chunk by chunk. Output fills blocks
// whose input has been consumed; when it catches up with the block being read, the file switches
// to streaming and block 0 is written out every time it fills.
#pragma once
#include <cstdint>

#include "convert/file_conversion.h"

namespace xel {

inline constexpr int endOfInput = -1;

void startCursors(FileConversion& file);
int getByte(FileConversion& file);                         // a byte, or endOfInput
int peekByte(FileConversion& file);                        // the byte getByte would give, left to it; or endOfInput
bool putByte(FileConversion& file, std::uint8_t byte);     // false when the output stopped short
bool putEscape(FileConversion& file, std::uint16_t word);  // an escape word of jis_output.h
void finishCursors(FileConversion& file);

// The block changes. Everything that moves the cursors to another block goes through these.
bool nextInputBlock(FileConversion& file);  // false at the end of the input
void refillInput(FileConversion& file);
void endInputAtBinaryChunk(FileConversion& file);
bool nextOutputBlock(FileConversion& file);  // false when the output stopped short
bool switchToStreaming(FileConversion& file);
bool flushOutputBlock(FileConversion& file, std::uint16_t index);

// A converter's working copy. The loop of a converter copies the file's cursor into a local, so
// that the four fields live in registers instead of being reloaded after every byte stored, and
// hands the copy back around each block change. The common case is one comparison and one copy.

inline int takeByte(FileConversion& file, BlockCursor& cursor) {
    if (cursor.bytesLeft != 0) [[likely]] {
        --cursor.bytesLeft;
        return *cursor.inputPosition++;
    }
    file.cursor = cursor;
    const int byte = getByte(file);
    cursor = file.cursor;
    return byte;
}

// The next byte without taking it. Reaching it may move the cursor on to the next block (and
// read the next chunk), as asking for it with takeByte would.
inline int peekByte(FileConversion& file, BlockCursor& cursor) {
    if (cursor.bytesLeft != 0) [[likely]]
        return *cursor.inputPosition;
    file.cursor = cursor;
    const int byte = peekByte(file);
    cursor = file.cursor;
    return byte;
}

inline bool storeByte(FileConversion& file, BlockCursor& cursor, std::uint8_t byte) {
    *cursor.outputPosition++ = byte;
    if (--cursor.roomLeft != 0) [[likely]]
        return true;
    file.cursor = cursor;
    const bool ok = nextOutputBlock(file);
    cursor = file.cursor;
    return ok;
}

// Two bytes in one step when the block keeps at least one byte of room after them; otherwise
// one at a time, so that the block change falls between them.
inline bool storePair(FileConversion& file, BlockCursor& cursor, std::uint8_t first, std::uint8_t second) {
    if (cursor.roomLeft > 2) [[likely]] {
        cursor.outputPosition[0] = first;
        cursor.outputPosition[1] = second;
        cursor.outputPosition += 2;
        cursor.roomLeft -= 2;
        return true;
    }
    return storeByte(file, cursor, first) && storeByte(file, cursor, second);
}

// Three bytes in one step on the same terms.
inline bool storeTriple(FileConversion& file, BlockCursor& cursor, std::uint8_t first, std::uint8_t second,
                        std::uint8_t third) {
    if (cursor.roomLeft > 3) [[likely]] {
        cursor.outputPosition[0] = first;
        cursor.outputPosition[1] = second;
        cursor.outputPosition[2] = third;
        cursor.outputPosition += 3;
        cursor.roomLeft -= 3;
        return true;
    }
    return storeByte(file, cursor, first) && storeByte(file, cursor, second) && storeByte(file, cursor, third);
}

}  // namespace xel
