/*
 * Drives a converter over the shared in-memory files and gathers the outcome in a FileRun. A run
 * resets the record, loads the input, converts, writes what is left in the blocks unless the
 * output has stopped, and only then collects the results. Whole files and single pieces differ in
 * how they are loaded and finished; cursor loops are wrapped so that they take the same path as
 * converters. The hexadecimal helpers let the case tables and failure messages show bytes as text.
 */
#include "convert/conversion_harness.h"

#include <cstdio>
#include <stdexcept>

#include <gtest/gtest.h>

#include "convert/block_cursor.h"
#include "convert/converters.h"
#include "convert/file_conversion.h"
#include "convert/jis_output.h"
#include "driver/run_settings.h"
#include "support/settings_for_tests.h"

namespace xel::testing {

using memory_files::files;

void usePool(int blocks) {
    // Set before the sizing, because a non-zero newline mode takes one block from the count. The
    // 1024 bytes on top are what the sizing holds back, so usePool(4) gives exactly four blocks.
    settingsForTests().newlineMode = 0;
    sizeBlockPoolForTests(memory_files::pool, static_cast<std::int64_t>(blocks) * blockSize + 1024);
}

// The input and output codes are not touched here, so a test that goes through dispatchConversion
// sets both itself.
void resetConversionSettings() {
    settingsForTests().sevenBit = 0;
    settingsForTests().jisKanjiIn = escapeWord('$', 'B');
    settingsForTests().jisKanjiOut = escapeWord('(', 'J');
    settingsForTests().replaceUnconvertible = 0;
    settingsForTests().jisForms = 0;
    settingsForTests().utf8ByteOrderMark = 0;
    memory_files::nextFile = memory_files::FileStart{};
}

namespace {

// Called after the last write, since it takes the plan and the output as they stand. The output is
// copied, so a FileRun stays valid when the next run resets the files.
FileRun collect(ConversionStop stop) {
    const FilePlan& plan = memory_files::conversion().plan;
    FileRun run;
    run.streamed = plan.streaming;
    run.stopped = plan.outputStopped;
    run.outputIndex = plan.outputIndex;
    run.outputRoomLeft = plan.outputRoomLeft;
    run.unconvertible = stop == ConversionStop::unconvertible;
    run.output = files.output;
    return run;
}

template <class Convert>
FileRun runFileWith(const Bytes& input, Convert convert) {
    if (input.empty()) throw std::invalid_argument("a file to convert holds at least one byte");
    // This starts a new record, so a test that wants a device as output has to set it inside the
    // converter, which runs later.
    memory_files::resetFiles(input);
    memory_files::readFirstChunk();
    FileConversion& file = memory_files::conversion();
    const ConversionStop stop = convert(file);
    // After a short write nothing more may be offered to the output, so the remainder is dropped.
    if (!file.plan.outputStopped) memory_files::writeRemainingOutput();
    return collect(stop);
}

template <class Convert>
FileRun runPieceWith(const Bytes& piece, Convert convert) {
    if (piece.empty() || piece.size() > blockSize) throw std::invalid_argument("a piece holds 1 to 32768 bytes");
    memory_files::startPiece(piece);
    FileConversion& file = memory_files::conversion();
    const ConversionStop stop = convert(file);
    if (!file.plan.outputStopped) {
        // What is left of a piece is in block 0, and its length is the used part: with 32766 bytes
        // of room left, 2 are written. If the block has just been written out, the room is 32768
        // again and a write of length 0 follows.
        file.port.writeBlock(file, file.pool.blocks[0], blockSize - file.plan.outputRoomLeft, false);
    }
    return collect(stop);
}

// A test's own loop over the cursors, as a converter that never stops short.
auto asConverter(CursorLoop cursorLoop) {
    // A cursor loop returns nothing, so its run always reports unconvertible as false; a stopped
    // output still shows through the plan.
    return [cursorLoop](FileConversion& file) {
        cursorLoop(file);
        return ConversionStop::inputEnd;
    };
}

}  // namespace

FileRun runFile(const Bytes& input, Converter converter) { return runFileWith(input, converter); }
FileRun runFile(const Bytes& input, CursorLoop cursorLoop) { return runFileWith(input, asConverter(cursorLoop)); }
FileRun runPiece(const Bytes& piece, Converter converter) { return runPieceWith(piece, converter); }
FileRun runPiece(const Bytes& piece, CursorLoop cursorLoop) { return runPieceWith(piece, asConverter(cursorLoop)); }

void expectConversions(Converter converter, const std::vector<ConversionCase>& cases) {
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.input);
        const FileRun run = runFile(hex(testCase.input), converter);
        // The expected text goes through hex and toHex as well, so letter case and spacing in the
        // tables do not matter.
        EXPECT_EQ(toHex(run.output), toHex(hex(testCase.expected)));
        EXPECT_FALSE(run.stopped);
    }
}

void expectUtf8Conversions(Converter converter, const std::vector<Utf8Case>& cases) {
    // Each case changes this setting twice; the value found here is put back at the end for the
    // tests that follow in the same body.
    const std::uint8_t replacing = runSettings.replaceUnconvertible;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.input);
        settingsForTests().replaceUnconvertible = 0;
        const FileRun stopped = runFile(hex(testCase.input), converter);
        EXPECT_EQ(toHex(stopped.output), toHex(hex(testCase.stopped)));
        // A case without replaced text is fully convertible: neither run may stop, and both must
        // give the same bytes.
        EXPECT_EQ(stopped.unconvertible, testCase.replaced != nullptr);
        settingsForTests().replaceUnconvertible = 1;
        const FileRun replaced = runFile(hex(testCase.input), converter);
        EXPECT_EQ(toHex(replaced.output), toHex(hex(testCase.replaced ? testCase.replaced : testCase.stopped)));
        EXPECT_FALSE(replaced.unconvertible);
    }
    settingsForTests().replaceUnconvertible = replacing;
}

Bytes hex(const std::string& text) {
    Bytes bytes;
    unsigned value = 0;
    int digits = 0;
    for (const char c : text) {
        if (c == ' ') continue;
        // Digits sort below 'A', and setting bit 0x20 makes a letter lower case. For "1B", 1 and
        // then 1 * 16 + 11 = 27, which is 0x1B.
        value = value * 16 + static_cast<unsigned>(c >= 'A' ? (c | 0x20) - 'a' + 10 : c - '0');
        if (++digits == 2) {
            bytes.push_back(static_cast<std::uint8_t>(value));
            value = 0;
            digits = 0;
        }
    }
    if (digits != 0) throw std::invalid_argument("odd number of hexadecimal digits: " + text);
    return bytes;
}

std::string toHex(const Bytes& bytes) {
    std::string text;
    // Room for a blank, two digits and the terminating zero.
    char pair[4];
    for (const auto byte : bytes) {
        std::snprintf(pair, sizeof pair, text.empty() ? "%02X" : " %02X", byte);
        text += pair;
    }
    return text;
}

}  // namespace xel::testing
