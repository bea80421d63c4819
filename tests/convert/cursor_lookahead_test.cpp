// A look at the next byte leaves the input where taking it would. At the very end of the input
// the cursor stays on the end, so that the end is reached once: a converter that looks ahead
// before each byte lays out its output exactly as one that does not, down to the block in which
// the output meets the input and the file switches to streaming.
#include "convert/block_cursor.h"

#include "convert/conversion_harness.h"
#include "files/block_pool.h"

namespace xel::testing {
namespace {

using memory_files::files;

// Output twice as long as the input, so that it catches up with the input being read.
ConversionStop doubleEachByte(FileConversion& file) {
    startCursors(file);
    for (int byte; (byte = getByte(file)) != endOfInput;) {
        if (!putByte(file, static_cast<std::uint8_t>(byte)) || !putByte(file, static_cast<std::uint8_t>(byte))) break;
    }
    finishCursors(file);
    return ConversionStop::inputEnd;
}

// The same output, but each byte is written only after a look at the one that follows, as a
// converter of multi-byte characters does; at the last byte the look finds the end.
ConversionStop doubleEachByteLookingAhead(FileConversion& file) {
    startCursors(file);
    for (int byte; (byte = getByte(file)) != endOfInput;) {
        peekByte(file);
        if (!putByte(file, static_cast<std::uint8_t>(byte)) || !putByte(file, static_cast<std::uint8_t>(byte))) break;
    }
    finishCursors(file);
    return ConversionStop::inputEnd;
}

struct Layout {
    FileRun run;
    std::uint16_t inputIndex;
    std::vector<std::uint32_t> writeLengths;
    std::vector<bool> finalWrites;
};

Layout layoutOf(const Bytes& input, Converter converter) {
    Layout layout{runFile(input, converter), 0, {}, {}};
    layout.inputIndex = memory_files::conversion().plan.inputIndex;
    layout.writeLengths = files.writeLengths;
    layout.finalWrites = files.finalWrites;
    return layout;
}

Bytes patterned(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 5 + i / 253);
    return bytes;
}

using CursorLookaheadTest = ConverterTest;

TEST_F(CursorLookaheadTest, LookingAheadLaysOutTheOutputAsTakingDoes) {
    // The sizes whose doubled output fills a block with the last byte are the ones where the
    // look at the end decides between the output taking the last input block and streaming.
    const std::size_t sizes[] = {1, 16383, 16384, 16385, 32768, 49152, 65536, 3 * 32768, 300000};
    for (const int blocks : {2, 3, 4, 20}) {
        usePool(blocks);
        for (const std::size_t size : sizes) {
            SCOPED_TRACE(::testing::Message() << blocks << " blocks, " << size << " bytes");
            const Bytes input = patterned(size);
            const Layout taking = layoutOf(input, doubleEachByte);
            const Layout lookingAhead = layoutOf(input, doubleEachByteLookingAhead);
            EXPECT_EQ(lookingAhead.run.output, taking.run.output);
            EXPECT_EQ(lookingAhead.run.streamed, taking.run.streamed);
            EXPECT_EQ(lookingAhead.run.outputIndex, taking.run.outputIndex);
            EXPECT_EQ(lookingAhead.run.outputRoomLeft, taking.run.outputRoomLeft);
            EXPECT_EQ(lookingAhead.inputIndex, taking.inputIndex);
            EXPECT_EQ(lookingAhead.writeLengths, taking.writeLengths);
            EXPECT_EQ(lookingAhead.finalWrites, taking.finalWrites);
        }
    }
}

// However often a converter looks at the end, the end stays put: the next take finds it too,
// and the input stays on its last block.
TEST_F(CursorLookaheadTest, TheEndSeenByALookIsTheEndATakeFinds) {
    for (const int blocks : {2, 4}) {
        usePool(blocks);
        SCOPED_TRACE(::testing::Message() << blocks << " blocks");
        static int looksAtTheEnd;
        static int takeAfterTheLooks;
        static std::uint16_t inputIndexAfter;
        static std::uint16_t lastIndex;
        const FileRun run = runFile(patterned(40000), [](FileConversion& file) {
            startCursors(file);
            for (int byte; (byte = peekByte(file)) != endOfInput;) {
                getByte(file);
                putByte(file, static_cast<std::uint8_t>(byte));
            }
            looksAtTheEnd = 0;
            for (int i = 0; i < 3; ++i) looksAtTheEnd += peekByte(file) == endOfInput ? 1 : 0;
            takeAfterTheLooks = getByte(file);
            inputIndexAfter = memory_files::conversion().plan.inputIndex;
            lastIndex = memory_files::conversion().plan.lastIndex;
            finishCursors(file);
        });
        EXPECT_EQ(run.output, patterned(40000));
        EXPECT_EQ(looksAtTheEnd, 3);
        EXPECT_EQ(takeAfterTheLooks, endOfInput);
        EXPECT_EQ(inputIndexAfter, lastIndex + 1);  // where getByte alone leaves it
    }
}

}  // namespace
}  // namespace xel::testing
