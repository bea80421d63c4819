// The last stretch of every output byte: newline conversion into the newline buffer, the write,
// the short-write rule (a full disk or device ends the run, a gone reader stops the output) and
// the removal of one trailing ^Z.
#include "files/output_writer.h"

#include <algorithm>
#include <cstring>

#include "convert/file_conversion.h"
#include "detect/byte_classes.h"
#include "driver/handle_probes.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/current_file.h"
#include "files/host_files.h"
#include "files/input_output.h"
#include "platform/error_codes.h"
#include "platform/file_services.h"
#include "platform/handle_io.h"
#include "report/run_end.h"

namespace xel {

namespace {

// CR LF conversion at most doubles its input, so a piece of this size always fits the buffer.
constexpr std::uint32_t crLfPieceLimit = 16384;

// Writes one newline-converted piece into the newline buffer (buffer) and returns its length. LF, CR LF
// and a lone CR each become one newline; a CR at the end of the piece is remembered in fileState.crCarry so
// that an LF starting the next piece is not a second newline.
template <bool crLf>
std::uint32_t convertNewlines(FileState& fileState, std::uint8_t* const buffer, const std::uint8_t* source,
                              std::uint32_t length, std::uint8_t newline) {
    if (length == 0) return 0;
    const std::uint8_t* in = source;
    const std::uint8_t* const end = source + length;
    std::uint8_t* out = buffer;
    const std::uint8_t carried = fileState.crCarry;
    fileState.crCarry = 0;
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
                fileState.crCarry = carriageReturn;
            } else if (*in == lineFeed) {
                ++in;
            }
        }
    }
    return static_cast<std::uint32_t>(out - buffer);
}

// The same over the units of UTF-16 output in its byte order: a piece holds whole units (the
// blocks and the pieces are of even length), but for an odd last byte of a file, copied as it is.
template <bool crLf, bool little>
std::uint32_t convertUnitNewlines(FileState& fileState, std::uint8_t* const buffer, const std::uint8_t* source,
                                  std::uint32_t length, std::uint8_t newline) {
    if (length == 0) return 0;
    const auto unitAt = [source](std::uint32_t at) -> std::uint32_t {
        const std::uint32_t first = source[at];
        const std::uint32_t second = source[at + 1];
        return little ? first | (second << 8) : (first << 8) | second;
    };
    std::uint8_t* out = buffer;
    const auto put = [&out](std::uint8_t unit) {
        *out++ = little ? unit : 0;
        *out++ = little ? 0 : unit;
    };
    std::uint32_t in = 0;
    const std::uint32_t end = length & ~1u;
    const std::uint8_t carried = fileState.crCarry;
    fileState.crCarry = 0;
    if (carried == carriageReturn && end != 0 && unitAt(0) == lineFeed) in = 2;
    while (in < end) {
        const std::uint32_t unit = unitAt(in);
        in += 2;
        if (unit != carriageReturn && unit != lineFeed) {
            out[0] = source[in - 2];
            out[1] = source[in - 1];
            out += 2;
            continue;
        }
        if constexpr (crLf) {
            put(carriageReturn);
            put(lineFeed);
        } else {
            put(newline);
        }
        if (unit == carriageReturn) {
            if (in == end) {
                fileState.crCarry = carriageReturn;
            } else if (unitAt(in) == lineFeed) {
                in += 2;
            }
        }
    }
    if (end != length) *out++ = source[end];
    return static_cast<std::uint32_t>(out - buffer);
}

template <bool crLf>
std::uint32_t convertOutputNewlines(FileState& fileState, const FileConversion& file, const std::uint8_t* source,
                                    std::uint32_t length, std::uint8_t newline) {
    switch (outputUnitCode(file)) {
        case codeUtf16Little:
            return convertUnitNewlines<crLf, true>(fileState, file.pool.newlineBuffer, source, length, newline);
        case codeUtf16Big:
            return convertUnitNewlines<crLf, false>(fileState, file.pool.newlineBuffer, source, length, newline);
        default:
            return convertNewlines<crLf>(fileState, file.pool.newlineBuffer, source, length, newline);
    }
}

std::uint32_t toCrLf(FileState& fileState, const FileConversion& file, const std::uint8_t* source,
                     std::uint32_t length) {
    return convertOutputNewlines<true>(fileState, file, source, length, 0);
}

std::uint32_t toSingleNewline(FileState& fileState, const FileConversion& file, const std::uint8_t* source,
                              std::uint32_t length) {
    const std::uint8_t newline = runSettings.newlineMode == newlineLf ? lineFeed : carriageReturn;
    return convertOutputNewlines<false>(fileState, file, source, length, newline);
}

// Whether the output's last character, ending at end, is ^Z: a byte, or a unit of UTF-16.
bool endsWithCtrlZ(const FileConversion& file, const std::uint8_t* end, std::uint32_t count) {
    switch (outputUnitCode(file)) {
        case codeUtf16Little:
            return count >= 2 && end[-2] == ctrlZ && end[-1] == 0;
        case codeUtf16Big:
            return count >= 2 && end[-2] == 0 && end[-1] == ctrlZ;
        default:
            return count >= 1 && end[-1] == ctrlZ;
    }
}

std::uint32_t ctrlZLength(const FileConversion& file) { return outputUnitCode(file) != 0 ? 2 : 1; }

// Converts the newlines of length bytes as fileState.newlineConversion says and hands the result to
// takePiece (bytes, count), which returns false to stop: in one piece, or in two where CR LF
// conversion could outgrow the newline buffer. Without conversion the bytes go as they are.
// Returns the count of the last piece handed.
template <class TakePiece>
std::uint32_t convertInPieces(FileState& fileState, const FileConversion& file, const std::uint8_t* source,
                              std::uint32_t length, TakePiece takePiece) {
    if (fileState.newlineConversion == newlineNone) {
        takePiece(source, length);
        return length;
    }
    if (fileState.newlineConversion == newlineCrLf && length > crLfPieceLimit) {
        const std::uint32_t firstPart = toCrLf(fileState, file, source, crLfPieceLimit);
        if (!takePiece(file.pool.newlineBuffer, firstPart)) return firstPart;
        source += crLfPieceLimit;
        length -= crLfPieceLimit;
    }
    const std::uint32_t converted = fileState.newlineConversion == newlineCrLf
                                        ? toCrLf(fileState, file, source, length)
                                        : toSingleNewline(fileState, file, source, length);
    takePiece(file.pool.newlineBuffer, converted);
    return converted;
}

// Writes until everything is out or a write moves nothing; the total is what was transferred.
DosError writeFully(FileState& fileState, const std::uint8_t* source, std::uint32_t length, std::uint32_t& transferred,
                    bool& readerGone) {
    transferred = 0;
    readerGone = false;
    while (transferred < length) {
        std::uint32_t moved = 0;
        const DosError error =
            writeHandle(fileState.outputFile, source + transferred, length - transferred, moved, readerGone);
        if (error != noError) return error;
        transferred += moved;
        if (moved == 0 || readerGone) break;
    }
    return noError;
}

// On a full disk: write what still fits, one byte at a time, then end the run with "Disk full.".
[[noreturn]] void writeByteByByte(FileState& fileState, const std::uint8_t* source, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t moved = 0;
        bool readerGone = false;
        if (writeHandle(fileState.outputFile, source + i, 1, moved, readerGone) != noError || moved != 1) break;
    }
    failWith(errorDiskFull);
}

// Writes a piece that is ready for the output. Returns false only when the reader of standard
// output has gone (as under `| head`): the output stops and the run goes on. Every other short
// write ends the run with "Disk full.", a device such as /dev/full included, since the text it
// refused is lost.
bool writePiece(FileState& fileState, FileConversion& file, const std::uint8_t* source, std::uint32_t length,
                bool finalWrite) {
    // Standard output was closed when the run started: its /dev/null stand-in would swallow the
    // text without a word, where the closed handle would have refused it.
    if (length > 0 && fileState.outputFile == standardOutput && wasMissingAtStart(standardOutput)) {
        failWith(errorInvalidHandle);
    }
    std::uint32_t transferred = 0;
    bool readerGone = false;
    const DosError error = writeFully(fileState, source, length, transferred, readerGone);
    if (error != noError) failWith(error);
    file.bytesWritten = static_cast<std::uint16_t>(transferred);
    if (transferred == length) return true;
    if (readerGone) return false;
    if (transferred == 0 && finalWrite && isDiskFile(fileState.outputFile)) writeByteByByte(fileState, source, length);
    failWith(errorDiskFull);
}

// Cuts a ^Z that is already the last byte of the output file. Standard output may be a pipe, a
// write-only file or a file that goes on beyond what was written to it: there the byte stays,
// and the run goes on.
void trimCtrlZInFile(FileState& fileState, const FileConversion& file) {
    const bool onStandardOutput = fileState.outputFile == standardOutput;
    std::int64_t written = 0;  // where the output written so far ends
    auto leave = [&fileState, &written] {
        std::int64_t ignored = 0;
        seekHandle(fileState.outputFile, written, 0, ignored);  // writing goes on where it was
    };
    auto fail = [&] {
        if (!onStandardOutput) failWith(errorCtrlZTrim);
        leave();
    };
    std::int64_t end = 0;
    if (seekHandle(fileState.outputFile, 0, 1, written) != noError) return fail();
    if (seekHandle(fileState.outputFile, 0, 2, end) != noError) return fail();
    if (end != written) return leave();  // bytes that are not ours follow
    const auto length = static_cast<std::int32_t>(ctrlZLength(file));
    if (end < length) return;  // an output shorter than a character has no last one
    std::int64_t position = 0;
    if (seekHandle(fileState.outputFile, -length, 2, position) != noError) return fail();
    std::uint8_t last[2] = {};
    std::uint32_t transferred = 0;
    if (readHandle(fileState.outputFile, last, static_cast<std::uint32_t>(length), transferred) != noError ||
        transferred != static_cast<std::uint32_t>(length)) {
        return fail();
    }
    if (!endsWithCtrlZ(file, last + length, static_cast<std::uint32_t>(length))) return;
    if (seekHandle(fileState.outputFile, -length, 2, position) != noError) return fail();
    if (truncateAtPosition(fileState.outputFile) != noError) return fail();
}

// The length of what writeBlock makes of one piece, with fileState.crCarry moving as it would.
std::int64_t convertedLength(FileState& fileState, const FileConversion& file, const std::uint8_t* source,
                             std::uint32_t length) {
    std::int64_t total = 0;
    convertInPieces(fileState, file, source, length, [&total](const std::uint8_t*, std::uint32_t count) {
        total += count;
        return true;
    });
    return total;
}

// The output blocks that writeAllOutput writes: those left in the pool, the last less a final ^Z
// under /Z.
OutputBlocks outputToWrite(const FileConversion& file) {
    OutputBlocks output = outputBlocksLeft(file);
    const std::uint8_t* last = file.pool.blocks[output.lastIndex];
    if (runSettings.removeCtrlZ && endsWithCtrlZ(file, last + output.lastCount, output.lastCount)) {
        output.lastCount -= ctrlZLength(file);
    }
    return output;
}

}  // namespace

namespace {

// Runs whose newlines are converted go through the newline buffer, a block at a time, by the
// port's writeBlock; false when the reader of the output has gone.
bool writeRunsBlockByBlock(FilePort& port, FileConversion& file, const OutputRun* runs, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t done = 0; done < runs[i].count; done += blockSize) {
            const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(blockSize, runs[i].count - done));
            const std::uint16_t handed = port.writeBlock(file, runs[i].bytes + done, length, false);
            if (file.bytesWritten != handed) return false;
        }
    }
    return true;
}

}  // namespace

std::uint8_t outputUnitCode(const FileConversion& file) {
    if (file.isBinary || file.inputCode == codeUnidentified || !isUtf16Code(file.settings.outputCode)) return 0;
    return file.settings.outputCode;
}

std::uint16_t HostFiles::writeBlock(FileConversion& file, const std::uint8_t* source, std::uint32_t length,
                                    bool finalWrite) {
    const std::uint32_t handed = convertInPieces(
        fileState, file, source, length, [this, &file, finalWrite](const std::uint8_t* piece, std::uint32_t count) {
            return writePiece(fileState, file, piece, count, finalWrite);
        });
    return static_cast<std::uint16_t>(handed);
}

bool HostFiles::writeRuns(FileConversion& file, const OutputRun* runs, std::size_t count) {
    if (fileState.newlineConversion != newlineNone) return writeRunsBlockByBlock(*this, file, runs, count);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += runs[i].count;
    if (total > 0 && fileState.outputFile == standardOutput && wasMissingAtStart(standardOutput)) {
        failWith(errorInvalidHandle);
    }
    constexpr std::size_t runsPerCall = 64;
    for (std::size_t first = 0; first < count; first += runsPerCall) {
        ByteRun gathered[runsPerCall];
        const std::size_t taken = std::min(runsPerCall, count - first);
        std::uint64_t length = 0;
        for (std::size_t i = 0; i < taken; ++i) {
            gathered[i] = {runs[first + i].bytes, runs[first + i].count};
            length += runs[first + i].count;
        }
        std::uint64_t transferred = 0;
        bool readerGone = false;
        const DosError error = writeHandleGathered(fileState.outputFile, gathered, taken, transferred, readerGone);
        if (error != noError) failWith(error);
        if (transferred == length) continue;
        if (readerGone) return false;
        failWith(errorDiskFull);
    }
    return true;
}

// A dry run: as if all of it was written, newlines converted.
std::uint16_t DryRunFiles::writeBlock(FileConversion& file, const std::uint8_t* source, std::uint32_t length, bool) {
    const std::uint32_t handed =
        convertInPieces(fileState, file, source, length, [this, &file](const std::uint8_t*, std::uint32_t count) {
            countSinkWrite(fileState, count);
            file.bytesWritten = static_cast<std::uint16_t>(count);
            return true;
        });
    return static_cast<std::uint16_t>(handed);
}

bool DryRunFiles::writeRuns(FileConversion& file, const OutputRun* runs, std::size_t count) {
    if (fileState.newlineConversion != newlineNone) return writeRunsBlockByBlock(*this, file, runs, count);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += runs[i].count;
    countSinkWrite(fileState, static_cast<std::int64_t>(total));
    return true;
}

std::int64_t finalOutputLength(FileState& fileState, const FileConversion& file) {
    const std::uint8_t savedCarry = fileState.crCarry;
    const OutputBlocks output = outputToWrite(file);
    std::int64_t total = 0;
    for (std::uint16_t i = 0; i <= output.lastIndex; ++i) {
        const std::uint32_t count = i == output.lastIndex ? output.lastCount : blockSize;
        total += convertedLength(fileState, file, file.pool.blocks[i], count);
    }
    fileState.crCarry = savedCarry;
    return total;
}

bool writeAllOutput(FileState& fileState, FileConversion& file) {
    const OutputBlocks output = outputToWrite(file);
    if (!file.plan.streaming && !openOutput(fileState, file, finalOutputLength)) return false;
    if (isWritingToSink(fileState)) {
        countSinkWrite(fileState, finalOutputLength(fileState, file));  // the blocks the real run writes last
        closeOutput(fileState);
        return true;
    }
    // Streaming output that ended on a block boundary is all in the file already.
    if (runSettings.removeCtrlZ && file.plan.streaming && outputBlocksLeft(file).lastCount == 0 &&
        isDiskFile(fileState.outputFile)) {
        trimCtrlZInFile(fileState, file);
    }
    try {
        writeOutputBlocks(file, output);
        closeOutput(fileState);
    } catch (...) {
        // A write or the cut of a rewrite in place failed: the original goes back where the
        // blocks still hold it.
        restoreAfterFailedRewrite(fileState, file);
        throw;
    }
    return true;
}

}  // namespace xel
