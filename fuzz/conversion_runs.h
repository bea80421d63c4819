// What the converter fuzz targets share: the settings and the file that an input's leading bytes
// choose, a file converted as the per-file pipeline converts it, under a pool whose blocks are
// poisoned first, and a piece of standard input as stream mode converts it, both against the
// in-memory stand-in of the file layer.
#pragma once
#include <algorithm>
#include <cstring>
#include <optional>

#include "convert/block_cursor.h"
#include "convert/converters.h"
#include "convert/file_conversion.h"
#include "convert/in_memory_files.h"
#include "convert/jis_output.h"
#include "driver/run_settings.h"
#include "fuzz_check.h"
#include "properties/reference_converters.h"
#include "report/run_end.h"
#include "support/settings_for_tests.h"

namespace xel::fuzz {

using memory_files::Bytes;
using memory_files::files;
using Converter = ConversionStop (*)(FileConversion&);

// An input of a converter target: a converter byte, a settings byte, two layout bytes, then the
// text, which holds at least one byte.
struct ConversionInput {
    Converter converter;
    std::uint8_t settings;
    std::uint16_t layout;
    Bytes text;
};

template <std::size_t converterCount>
std::optional<ConversionInput> readConversionInput(const std::uint8_t* data, std::size_t size,
                                                   const Converter (&converters)[converterCount]) {
    if (size < 5) return std::nullopt;
    return ConversionInput{converters[data[0] % converterCount], data[1],
                           static_cast<std::uint16_t>(data[2] | (data[3] << 8)), Bytes(data + 4, data + size)};
}

// Bit 0 of the settings byte is 7-bit mode, bits 1 and 2 the escape variant: new JIS, old JIS,
// "ESC ( B" and NEC.
inline void useJisVariant(std::uint8_t settings) {
    constexpr std::uint16_t kanjiIn[] = {escapeWord('$', 'B'), escapeWord('$', '@'), escapeWord('$', 'B'),
                                         escapeWord(0, 'K')};
    constexpr std::uint16_t kanjiOut[] = {escapeWord('(', 'J'), escapeWord('(', 'J'), escapeWord('(', 'B'),
                                          escapeWord(0, 'H')};
    settingsForTests().sevenBit = settings & 1;
    settingsForTests().jisKanjiIn = kanjiIn[(settings >> 1) & 3];
    settingsForTests().jisKanjiOut = kanjiOut[(settings >> 1) & 3];
}

// The JIS settings of the run, as the plain rules take them.
inline reference::JisSettings referenceJisSettings() {
    reference::JisSettings jis;
    jis.sevenBit = runSettings.sevenBit != 0;
    jis.inIntermediate = escapeIntermediate(runSettings.jisKanjiIn);
    jis.inFinal = escapeFinal(runSettings.jisKanjiIn);
    jis.outIntermediate = escapeIntermediate(runSettings.jisKanjiOut);
    jis.outFinal = escapeFinal(runSettings.jisKanjiOut);
    return jis;
}

// The text itself, or the text repeated to near 1, 2 or 3 blocks, give or take 256 bytes, as the
// two layout bytes choose; the text holds at least one byte.
inline Bytes fileOfLayout(const Bytes& text, std::uint16_t layout) {
    const std::size_t blocks = (layout >> 9) % 4;
    const std::size_t length = blocks == 0 ? text.size() : blocks * blockSize - 256 + (layout & 0x1FF);
    Bytes file(length);
    for (std::size_t i = 0; i < length; ++i) file[i] = text[i % text.size()];
    return file;
}

inline std::size_t firstDifference(const Bytes& one, const Bytes& other) {
    return static_cast<std::size_t>(std::mismatch(one.begin(), one.end(), other.begin(), other.end()).first -
                                    one.begin());
}

void usePool(int blocks) {
    sizeBlockPoolForTests(memory_files::pool, static_cast<std::int64_t>(blocks) * blockSize + 1024);
}

// Every block holds the poison byte before the file is read, so that a converter that reads a
// byte it was not given, or a final write that takes one the converter did not put, shows up as
// a difference between layouts.
void poisonBlocks(std::uint8_t poison) {
    for (std::uint16_t i = 0; i < memory_files::pool.blockCount; ++i)
        std::memset(memory_files::pool.blocks[i], poison, blockSize);
}

struct Run {
    Bytes output;
    bool stopped = false;
    bool unconvertible = false;   // stopped at an unconvertible sequence
    bool wholeInputRead = false;  // read to its end and closed once
    std::optional<int> endedWith;
};

// One file as the per-file pipeline converts it: plan, read the first chunk, open the output of
// a file that streams from the start, convert, then write what is left in the blocks.
Run convertFile(const Bytes& input, Converter converter, std::uint8_t poison, std::optional<std::size_t> outputRoom,
                memory_files::OutputKind kind) {
    poisonBlocks(poison);
    memory_files::resetFiles(input);
    files.outputRoom = outputRoom;
    files.outputKind = kind;
    Run run;
    try {
        memory_files::readFirstChunk();
        const FilePlan& plan = memory_files::conversion().plan;
        run.unconvertible = converter(memory_files::conversion()) == ConversionStop::unconvertible;
        FUZZ_CHECK(plan.outputRoomLeft <= blockSize, "outputRoomLeft %u", plan.outputRoomLeft);
        FUZZ_CHECK(!plan.streaming || plan.outputIndex == 0, "streaming with output block %u", plan.outputIndex);
        if (!plan.outputStopped) memory_files::writeRemainingOutput();
    } catch (const RunEnd& end) {
        run.endedWith = end.exitCode;
    }
    FUZZ_CHECK(!files.writeWhileClosed, "a block was written before the output was opened");
    FUZZ_CHECK(files.openOutputCalls <= 1, "output opened %d times", files.openOutputCalls);
    run.output = files.output;
    run.stopped = memory_files::conversion().plan.outputStopped;
    run.wholeInputRead = files.inputRead == input.size() && files.closeInputCalls == 1;
    return run;
}

// One piece of standard input read from a device, as stream mode converts it: block 1 holds the
// piece, block 0 the output, written out every time it fills and at the end.
Bytes convertPiece(const Bytes& piece, Converter converter, std::uint8_t poison, bool* unconvertible = nullptr) {
    poisonBlocks(poison);
    memory_files::startPiece(piece);
    FileConversion& file = memory_files::conversion();
    const bool stopped = converter(file) == ConversionStop::unconvertible;
    if (unconvertible != nullptr) *unconvertible = stopped;
    FUZZ_CHECK(!file.plan.outputStopped && file.plan.outputIndex == 0, "a piece stopped or left output block %u",
               file.plan.outputIndex);
    file.port.writeBlock(file, file.pool.blocks[0], blockSize - file.plan.outputRoomLeft, false);
    return files.output;
}

// A device that takes fewer bytes than offered stops the output without ending the run; what it
// took is the start of the full output.
inline void checkDeviceTakesTheStart(const Bytes& file, Converter converter, const Bytes& fullOutput,
                                     std::size_t room) {
    usePool(3);
    const Run device = convertFile(file, converter, 0x5A, room, memory_files::OutputKind::device);
    FUZZ_CHECK(!device.endedWith, "a short write to a device ended the run with %d", *device.endedWith);
    FUZZ_CHECK(
        device.output.size() == room && std::equal(device.output.begin(), device.output.end(), fullOutput.begin()),
        "a device given %zu bytes of room took %zu, or other bytes", room, device.output.size());
}

}  // namespace xel::fuzz
