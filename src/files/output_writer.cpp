// The last stretch of every output byte: newline conversion into the newline buffer, the write,
// the short-write rule (a full disk or device ends the run, a gone reader stops the output) and
// the removal of one trailing ^Z.
#include "files/output_writer.h"

#include <cstring>

#include "driver/handle_probes.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/converted_files.h"
#include "files/input_output.h"
#include "platform/error_codes.h"
#include "platform/file_services.h"
#include "report/run_end.h"

namespace xel {

std::uint8_t newlineConversion = 0;
std::uint8_t crCarry = 0;
std::uint16_t bytesWritten = 0;

namespace {

constexpr std::uint8_t carriageReturn = 0x0D;
constexpr std::uint8_t lineFeed = 0x0A;
constexpr std::uint8_t ctrlZ = 0x1A;
constexpr std::uint8_t toCrLfMode = 1;
constexpr std::uint8_t toLfMode = 2;
// CR LF conversion at most doubles its input, so a piece of this size always fits the buffer.
constexpr std::uint32_t crLfPieceLimit = 16384;

// Writes one newline-converted piece into the newline buffer and returns its length. LF, CR LF
// and a lone CR each become one newline; a CR at the end of the piece is remembered in crCarry so
// that an LF starting the next piece is not a second newline.
template <bool crLf>
std::uint32_t convertNewlines(const std::uint8_t* source, std::uint32_t length,
                              std::uint8_t newline) {
    if (length == 0) return 0;
    const std::uint8_t* in = source;
    const std::uint8_t* const end = source + length;
    std::uint8_t* out = blockPool.newlineBuffer;
    const std::uint8_t carried = crCarry;
    crCarry = 0;
    if (carried == carriageReturn && *in == lineFeed) ++in;
    while (in < end) {
        const std::uint8_t* run = in;
        while (in < end && *in != carriageReturn && *in != lineFeed) ++in;
        const std::size_t runLength = static_cast<std::size_t>(in - run);
        std::memcpy(out, run, runLength);
        out += runLength;
        if (in == end) break;
        const std::uint8_t found = *in++;
        if constexpr (crLf) {
            *out++ = carriageReturn;
            *out++ = lineFeed;
        } else {
            *out++ = newline;
        }
        if (found == carriageReturn) {
            if (in == end) {
                crCarry = carriageReturn;
            } else if (*in == lineFeed) {
                ++in;
            }
        }
    }
    return static_cast<std::uint32_t>(out - blockPool.newlineBuffer);
}

std::uint32_t toCrLf(const std::uint8_t* source, std::uint32_t length) {
    return convertNewlines<true>(source, length, 0);
}

std::uint32_t toSingleNewline(const std::uint8_t* source, std::uint32_t length) {
    const std::uint8_t newline = runSettings.newlineMode == toLfMode ? lineFeed : carriageReturn;
    return convertNewlines<false>(source, length, newline);
}

// Writes until everything is out or a write moves nothing; the total is what was transferred.
DosError writeFully(const std::uint8_t* source, std::uint32_t length, std::uint32_t& transferred,
                    bool& readerGone) {
    transferred = 0;
    readerGone = false;
    while (transferred < length) {
        std::uint32_t moved = 0;
        const DosError error =
            writeHandle(outputFile, source + transferred, length - transferred, moved, readerGone);
        if (error != noError) return error;
        transferred += moved;
        if (moved == 0 || readerGone) break;
    }
    return noError;
}

// On a full disk: write what still fits, one byte at a time, then end the run with "Disk full.".
[[noreturn]] void writeByteByByte(const std::uint8_t* source, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t moved = 0;
        bool readerGone = false;
        if (writeHandle(outputFile, source + i, 1, moved, readerGone) != noError || moved != 1)
            break;
    }
    failWith(errorDiskFull);
}

// Writes a piece that is ready for the output. Returns false only when the reader of standard
// output has gone (as under `| head`): the output stops and the run goes on. Every other short
// write ends the run with "Disk full.", a device such as /dev/full included, since the text it
// refused is lost.
bool writePiece(const std::uint8_t* source, std::uint32_t length, bool finalWrite) {
    // Standard output was closed when the run started: its /dev/null stand-in would swallow the
    // text without a word, where the closed handle would have refused it.
    if (length > 0 && outputFile == standardOutput && wasMissingAtStart(standardOutput)) {
        failWith(errorInvalidHandle);
    }
    std::uint32_t transferred = 0;
    bool readerGone = false;
    const DosError error = writeFully(source, length, transferred, readerGone);
    if (error != noError) failWith(error);
    bytesWritten = static_cast<std::uint16_t>(transferred);
    if (transferred == length) return true;
    if (readerGone) return false;
    if (transferred == 0 && finalWrite && isDiskFile(outputFile)) writeByteByByte(source, length);
    failWith(errorDiskFull);
}

// Cuts a ^Z that is already the last byte of the output file. Standard output may be a pipe, a
// write-only file or a file that goes on beyond what was written to it: there the byte stays,
// and the run goes on.
void trimCtrlZInFile() {
    const bool onStandardOutput = outputFile == standardOutput;
    std::int64_t written = 0;  // where the output written so far ends
    auto leave = [&written] {
        std::int64_t ignored = 0;
        seekHandle(outputFile, written, 0, ignored);  // writing goes on where it was
    };
    auto fail = [&] {
        if (!onStandardOutput) failWith(errorCtrlZTrim);
        leave();
    };
    std::int64_t end = 0;
    if (seekHandle(outputFile, 0, 1, written) != noError) return fail();
    if (seekHandle(outputFile, 0, 2, end) != noError) return fail();
    if (end != written) return leave();  // bytes that are not ours follow
    if (end == 0) return;                // an empty output has no last byte
    std::int64_t position = 0;
    if (seekHandle(outputFile, -1, 2, position) != noError) return fail();
    std::uint8_t last = 0;
    std::uint32_t transferred = 0;
    if (readHandle(outputFile, &last, 1, transferred) != noError || transferred != 1) return fail();
    if (last != ctrlZ) return;
    if (seekHandle(outputFile, -1, 2, position) != noError) return fail();
    if (truncateAtPosition(outputFile) != noError) return fail();
}

// The length of what writeBlock makes of one piece, with crCarry moving as it would.
std::int64_t convertedLength(const std::uint8_t* source, std::uint32_t length) {
    if (newlineConversion == toCrLfMode) {
        std::int64_t total = 0;
        if (length > crLfPieceLimit) {
            total += toCrLf(source, crLfPieceLimit);
            source += crLfPieceLimit;
            length -= crLfPieceLimit;
        }
        return total + toCrLf(source, length);
    }
    if (newlineConversion != 0) return toSingleNewline(source, length);
    return length;
}

// The bytes of the last output block that are written: its fill, less a final ^Z under /Z.
std::uint32_t lastBlockCount(std::uint32_t last) {
    const std::uint8_t* block = blockPool.blocks[filePlan.outputIndex];
    if (runSettings.removeCtrlZ && last > 0 && block[last - 1] == ctrlZ) return last - 1;
    return last;
}

}  // namespace

std::uint16_t writeBlock(const std::uint8_t* source, std::uint32_t length, bool finalWrite) {
    if (newlineConversion == toCrLfMode) {
        if (length > crLfPieceLimit) {
            const std::uint32_t firstPart = toCrLf(source, crLfPieceLimit);
            if (!writePiece(blockPool.newlineBuffer, firstPart, finalWrite)) {
                return static_cast<std::uint16_t>(firstPart);
            }
            source += crLfPieceLimit;
            length -= crLfPieceLimit;
        }
        length = toCrLf(source, length);
        source = blockPool.newlineBuffer;
    } else if (newlineConversion != 0) {
        length = toSingleNewline(source, length);
        source = blockPool.newlineBuffer;
    }
    writePiece(source, length, finalWrite);
    return static_cast<std::uint16_t>(length);
}

std::int64_t finalOutputLength() {
    const std::uint8_t savedCarry = crCarry;
    const std::uint32_t last = blockSize - filePlan.outputRoomLeft;
    std::int64_t total = 0;
    for (std::uint16_t i = 0; i <= filePlan.outputIndex; ++i) {
        const std::uint32_t count = i == filePlan.outputIndex ? lastBlockCount(last) : blockSize;
        total += convertedLength(blockPool.blocks[i], count);
    }
    crCarry = savedCarry;
    return total;
}

void writeAllOutput() {
    FilePlan& plan = filePlan;
    std::uint32_t last = blockSize - plan.outputRoomLeft;
    if (!plan.streaming) {
        // Output that ended exactly on a block boundary has left the cursor on an empty block.
        if (last == 0 && plan.outputIndex > 0) {
            last = blockSize;
            plan.outputIndex = static_cast<std::uint16_t>(plan.outputIndex - 1);
            plan.outputRoomLeft = 0;
        }
        openOutput();
    }
    for (std::uint16_t i = 0; i <= plan.outputIndex; ++i) {
        std::uint32_t count = blockSize;
        if (i == plan.outputIndex) {
            count = lastBlockCount(last);
            // Streaming output that ended on a block boundary is all in the file already.
            if (runSettings.removeCtrlZ && last == 0 && plan.streaming && isDiskFile(outputFile)) {
                trimCtrlZInFile();
            }
        }
        const std::uint16_t handed = writeBlock(blockPool.blocks[i], count, true);
        if (bytesWritten != handed) break;
    }
    if (!runSettings.outputToStdout) recordConverted(outputFile);
    closeOutput();
}

}  // namespace xel
