// The cursors under every layout of the pool, driven through getByte, putByte and putEscape by
// small converters of their own.
#include "convert/block_cursor.h"

#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "files/block_pool.h"

namespace xel::testing {
namespace {

using memory_files::files;
using memory_files::OutputKind;

void echo(FileConversion& file) {
    startCursors(file);
    for (int byte; (byte = getByte(file)) != endOfInput;) {
        if (!putByte(file, static_cast<std::uint8_t>(byte))) break;
    }
    finishCursors(file);
}

// Output twice as long as the input: catches up with the input being read.
void doubleEachByte(FileConversion& file) {
    startCursors(file);
    for (int byte; (byte = getByte(file)) != endOfInput;) {
        if (!putByte(file, static_cast<std::uint8_t>(byte)) || !putByte(file, static_cast<std::uint8_t>(byte))) break;
    }
    finishCursors(file);
}

Bytes patterned(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

Bytes doubled(const Bytes& input) {
    Bytes output;
    for (const auto byte : input) output.insert(output.end(), {byte, byte});
    return output;
}

using BlockCursorTest = ConverterTest;

TEST_F(BlockCursorTest, EveryByteComesBackInOrderUnderEveryLayout) {
    const std::size_t sizes[] = {1, 100, 32767, 32768, 32769, 65536, 3 * 32768 + 5, 300000};
    for (const int blocks : {2, 3, 4, 20}) {
        usePool(blocks);
        for (const std::size_t size : sizes) {
            SCOPED_TRACE(::testing::Message() << blocks << " blocks, " << size << " bytes");
            const Bytes input = patterned(size);
            const FileRun run = runFile(input, echo);
            EXPECT_EQ(run.output, input);
            EXPECT_EQ(files.inputRead, size);
            EXPECT_EQ(files.closeInputCalls, 1);
            EXPECT_EQ(files.openOutputCalls, 1);
            EXPECT_FALSE(files.writeWhileClosed);
            // Output no longer than the input consumed never needs the block being read, except
            // in two-block mode, where a full block 0 meets the input in block 1.
            const bool fullTwoBlockFile = blocks == 2 && size == 32768;
            EXPECT_EQ(run.streamed, static_cast<std::int64_t>(size) > memory_files::pool.capacity || fullTwoBlockFile);
        }
    }
}

TEST_F(BlockCursorTest, OutputOfExactlyOneBlockLeavesAnEmptyNextBlock) {
    const FileRun run = runFile(patterned(32768), echo);
    EXPECT_FALSE(run.streamed);
    EXPECT_EQ(run.outputIndex, 1);
    EXPECT_EQ(run.outputRoomLeft, 32768);
    // The final write takes block 0 whole and nothing from block 1.
    EXPECT_EQ(files.writeLengths, (std::vector<std::uint32_t>{32768}));
}

TEST_F(BlockCursorTest, OutputThatCatchesUpWithTheInputSwitchesToStreaming) {
    // Input in blocks 2 and 3. Block 1 fills once block 2 has been read to its end; the input
    // cursor is still on block 2, so the output may not take it.
    const Bytes input = patterned(40000);
    const FileRun run = runFile(input, doubleEachByte);
    EXPECT_TRUE(run.streamed);
    EXPECT_EQ(run.output, doubled(input));
    EXPECT_EQ(files.openOutputCalls, 1);
    EXPECT_TRUE(files.streamingAtOpen);
    EXPECT_EQ(files.inputIndexAtOpen, 2);
    ASSERT_GE(files.writeLengths.size(), 2u);
    EXPECT_EQ(files.writeLengths[0], 32768u);
    EXPECT_EQ(files.writeLengths[1], 32768u);
    EXPECT_FALSE(files.finalWrites[0]);
    EXPECT_EQ(run.outputIndex, 0);
}

TEST_F(BlockCursorTest, TwoBlockFileSwitchesWhenBlockZeroFills) {
    usePool(2);
    const Bytes input = patterned(32768);
    const FileRun run = runFile(input, doubleEachByte);
    EXPECT_TRUE(run.streamed);
    EXPECT_EQ(run.output, doubled(input));
    EXPECT_EQ(files.inputIndexAtOpen, 1);
    EXPECT_EQ(files.writeLengths[0], 32768u);
}

TEST_F(BlockCursorTest, LargeFilesAreRefilledChunkByChunk) {
    for (const int blocks : {2, 3, 5}) {
        usePool(blocks);
        // Chunks of capacity bytes, a last chunk of several blocks, and a short last block.
        const std::size_t size = 3 * static_cast<std::size_t>(memory_files::pool.capacity) + 2 * 32768 + 17;
        SCOPED_TRACE(::testing::Message() << blocks << " blocks");
        const Bytes input = patterned(size);
        const FileRun run = runFile(input, doubleEachByte);
        EXPECT_EQ(run.output, doubled(input));
        EXPECT_EQ(files.inputRead, size);
        EXPECT_EQ(files.closeInputCalls, 1);
        EXPECT_TRUE(memory_files::conversion().plan.fitsInMemory);
        // Every write while streaming is block 0 whole.
        for (std::size_t i = 0; i + 1 < files.writeLengths.size(); ++i) EXPECT_EQ(files.writeLengths[i], 32768u);
    }
}

// Stream mode: each piece sits in block 1 and its output goes to block 0, written out every time
// it fills; what is left is written after the piece.
TEST_F(BlockCursorTest, PieceOfStandardInputStreamsThroughBlockZero) {
    usePool(2);
    const Bytes piece(32768, 0xB1);  // half-width katakana: twice as long in EUC
    const FileRun run = runPiece(piece, sjisToEuc);
    Bytes expected;
    for (std::size_t i = 0; i < piece.size(); ++i) expected.insert(expected.end(), {0x8E, 0xB1});
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(files.writeLengths, (std::vector<std::uint32_t>{32768, 32768, 0}));
    EXPECT_EQ(run.outputIndex, 0);
    EXPECT_EQ(run.outputRoomLeft, 32768);

    // A character cut by the end of a piece is two ends: the lead byte goes out alone.
    EXPECT_EQ(toHex(runPiece(hex("41 88"), sjisToEuc).output), "41 88");
    EXPECT_EQ(toHex(runPiece(hex("40 41"), sjisToEuc).output), "40 41");
}

TEST_F(BlockCursorTest, EscapeSplitAcrossOutputBlocks) {
    for (const std::uint16_t word : {escapeWord('$', 'B'), escapeWord(0, 'K')}) {
        for (const std::uint32_t filler : {32765u, 32766u, 32767u}) {
            SCOPED_TRACE(::testing::Message() << filler << " bytes before the escape");
            const Bytes input = patterned(filler);
            static std::uint16_t escape;
            escape = word;
            const FileRun run = runFile(input, [](FileConversion& file) {
                startCursors(file);
                for (int byte; (byte = getByte(file)) != endOfInput;) putByte(file, static_cast<std::uint8_t>(byte));
                putEscape(file, escape) && putByte(file, 'A');
                finishCursors(file);
            });
            Bytes expected = input;
            expected.push_back(0x1B);
            if (escapeIntermediate(word) != 0) expected.push_back(escapeIntermediate(word));
            expected.insert(expected.end(), {escapeFinal(word), 'A'});
            EXPECT_EQ(run.output, expected);
        }
    }
}

TEST_F(BlockCursorTest, ShortWriteToADeviceStopsTheConversion) {
    usePool(3);
    const Bytes input = patterned(200000);
    // runFile starts a new record, so the converter itself makes the output a device.
    const FileRun run = runFile(input, [](FileConversion& file) {
        files.outputKind = OutputKind::device;
        files.outputRoom = 40000;
        sjisToEuc(file);
    });
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.output.size(), 40000u);
    // The conversion stopped at the first short write: nothing was offered after it.
    ASSERT_EQ(files.writeLengths.size(), 2u);
    EXPECT_EQ(run.outputRoomLeft, 0);
}

TEST_F(BlockCursorTest, ShortWriteWhileSwitchingToStreaming) {
    const Bytes input = patterned(40000);
    const FileRun run = runFile(input, [](FileConversion& file) {
        files.outputKind = OutputKind::device;
        files.outputRoom = 100;
        doubleEachByte(file);
    });
    EXPECT_TRUE(run.stopped);
    EXPECT_TRUE(run.streamed);
    EXPECT_EQ(run.outputIndex, 0);
    // Block 0 came up short, so block 1 was not offered.
    EXPECT_EQ(files.writeLengths, (std::vector<std::uint32_t>{32768}));
    EXPECT_EQ(run.output.size(), 100u);
}

}  // namespace
}  // namespace xel::testing
