// Runs the kernel's converters over in-memory files the way the pipeline and stream mode do:
// plan the file, read its first chunk, open the output of a file that streams from the start,
// convert, and write what is left in the blocks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/conversion_state.h"
#include "convert/in_memory_files.h"

namespace xel::testing {

using memory_files::Bytes;
using Converter = ConversionStop (*)(FileConversion&);
using CursorLoop = void (*)(FileConversion&);

// A pool of the given number of blocks (2 to 20), sized through the free-memory figure.
void usePool(int blocks);

// Resets the settings the converters read: 8-bit, the /J escapes, no replacing; and the start of
// the next file: not binary, at the start of its text, no NUL rule.
void resetConversionSettings();

struct FileRun {
    Bytes output;
    bool streamed = false;  // plan.streaming at the end
    bool stopped = false;   // plan.outputStopped
    std::uint16_t outputIndex = 0;
    std::uint16_t outputRoomLeft = 0;
    bool unconvertible = false;  // the converter stopped at an unconvertible sequence
};

// One file through the kernel, as the per-file pipeline converts it. A test's own loop over the
// cursors, which says nothing of why it stopped, runs as a converter that never stops short.
FileRun runFile(const Bytes& input, Converter converter);
FileRun runFile(const Bytes& input, CursorLoop cursorLoop);

// One piece of standard input read from a device, as stream mode converts it.
FileRun runPiece(const Bytes& piece, Converter converter);
FileRun runPiece(const Bytes& piece, CursorLoop cursorLoop);

struct ConversionCase {
    const char* input;  // hexadecimal pairs: "1B 24 42"
    const char* expected;
};

// Runs every case as a small file converted in memory and compares the bytes.
void expectConversions(Converter converter, const std::vector<ConversionCase>& cases);

// A conversion to or from UTF-8: without replacing, the output is `stopped`, and the conversion
// stops at a sequence it cannot convert exactly when `replaced` is given; with replacing (/R),
// the output is `replaced`, or `stopped` when none is given, and nothing stops.
struct Utf8Case {
    const char* input;
    const char* stopped;
    const char* replaced = nullptr;
};

void expectUtf8Conversions(Converter converter, const std::vector<Utf8Case>& cases);

// Byte vectors written as hexadecimal pairs: "1B 24 42".
Bytes hex(const std::string& text);
std::string toHex(const Bytes& bytes);

// Every converter test starts from a pool of four blocks and the default settings.
class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        usePool(4);
        resetConversionSettings();
    }
};

}  // namespace xel::testing
