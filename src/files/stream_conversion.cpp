#include "files/stream_conversion.h"

#include <algorithm>

#include "convert/converters.h"
#include "convert/dispatch.h"
#include "convert/file_conversion.h"
#include "detect/byte_classes.h"
#include "detect/utf16_text.h"
#include "files/block_pool.h"
#include "files/output_writer.h"
#include "platform/error_codes.h"
#include "report/run_end.h"

namespace xel {

namespace {

constexpr std::uint16_t outputBlock = 0;

bool writeNow(StreamConversion& conversion, const std::uint8_t* bytes, std::uint32_t count) {
    FileConversion& file = conversion.file;
    const std::uint16_t handed = file.port.writeBlock(file, bytes, count, false);
    if (file.bytesWritten != handed) conversion.outputStopped = true;
    return !conversion.outputStopped;
}

// Whether the count bytes at end - count are the output's ^Z: a byte, or a unit of UTF-16.
bool isCtrlZ(const FileConversion& file, const std::uint8_t* at, std::uint32_t count) {
    switch (outputUnitCode(file)) {
        case codeUtf16Little:
            return count == 2 && at[0] == ctrlZ && at[1] == 0;
        case codeUtf16Big:
            return count == 2 && at[0] == 0 && at[1] == ctrlZ;
        default:
            return count == 1 && at[0] == ctrlZ;
    }
}

// Hands count bytes (at most a block) to the writer. Under /Z a ^Z that ends them waits for the
// next bytes, so that the one at the very end of the output is never written.
bool writeOut(StreamConversion& conversion, const std::uint8_t* bytes, std::uint32_t count) {
    if (count == 0 || conversion.outputStopped) return !conversion.outputStopped;
    if (conversion.dropsCtrlZ) {
        if (conversion.ctrlZHeld != 0) {  // more follows: the ^Z held back goes out before it
            const std::uint32_t held = conversion.ctrlZHeld;
            conversion.ctrlZHeld = 0;
            if (!writeNow(conversion, conversion.ctrlZBytes, held)) return false;
        }
        const std::uint32_t unit = outputUnitCode(conversion.file) != 0 ? 2 : 1;
        if (count >= unit && isCtrlZ(conversion.file, bytes + count - unit, unit)) {
            std::copy(bytes + count - unit, bytes + count, conversion.ctrlZBytes);
            conversion.ctrlZHeld = static_cast<std::uint8_t>(unit);
            count -= unit;
            if (count == 0) return true;
        }
    }
    return writeNow(conversion, bytes, count);
}

bool flushOutput(StreamConversion& conversion) {
    const std::uint32_t count = conversion.outputFill;
    conversion.outputFill = 0;
    return writeOut(conversion, conversion.file.pool.blocks[outputBlock], count);
}

// Runs the converter over input (empty and last at the end of the text), writing block 0 each
// time it fills and once at the end.
bool runConverter(StreamConversion& conversion, const std::uint8_t* input, std::uint32_t count, bool last) {
    std::uint8_t* const output = conversion.file.pool.blocks[outputBlock];
    std::size_t read = 0;
    for (;;) {
        const SpanResult result = conversion.converter(
            InputSpan(input + read, count - read),
            OutputSpan(output + conversion.outputFill, blockSize - conversion.outputFill), conversion.state, last);
        read += result.read;
        conversion.outputFill += static_cast<std::uint32_t>(result.written);
        if (result.stop == ConversionStop::outputFull) {
            if (!flushOutput(conversion)) return false;
            continue;
        }
        if (result.stop == ConversionStop::unconvertible) {
            // What came before the character is written; the run ends there.
            flushOutput(conversion);
            conversion.file.unconvertibleFound = true;
            failWith(errorUnconvertible);
        }
        return flushOutput(conversion);
    }
}

}  // namespace

void startStreamConversion(StreamConversion& conversion, bool atTextStart) {
    const FileConversion& file = conversion.file;
    const std::uint8_t input = file.inputCode;
    const std::uint8_t output = file.settings.outputCode;
    // The span form of what dispatchConversion runs; none where it copies.
    conversion.converter = fileConverter(file).overSpan;
    conversion.state = startConversion(conversionSettingsOf(file));
    // At the start of the text a byte order mark is looked for (UTF-8 and UTF-16 input) or
    // written (UTF-16 output, /WB), as the parallel road starts a file.
    const bool marks =
        input == codeUtf8 || isUtf16Code(input) || isUtf16Code(output) || file.settings.conversion.utf8Mark;
    conversion.state.byteOrderMarkChecked = !(atTextStart && marks);
}

bool copyPiece(StreamConversion& conversion, const std::uint8_t* piece, std::uint32_t count) {
    // The writer takes UTF-16 output in whole units: a unit cut by a read waits for its second byte.
    const bool units = outputUnitCode(conversion.file) != 0;
    if (units && conversion.oddByteHeld && count > 0) {
        const std::uint8_t unit[2] = {conversion.oddByte, piece[0]};
        conversion.oddByteHeld = false;
        if (!writeOut(conversion, unit, 2)) return false;
        ++piece;
        --count;
    }
    if (units && count % 2 != 0) {
        conversion.oddByte = piece[--count];
        conversion.oddByteHeld = true;
    }
    while (count > 0) {
        const std::uint32_t part = std::min(count, blockSize);
        if (!writeOut(conversion, piece, part)) return false;
        piece += part;
        count -= part;
    }
    return !conversion.outputStopped;
}

bool convertPiece(StreamConversion& conversion, const std::uint8_t* piece, std::uint32_t count) {
    if (conversion.outputStopped) return false;
    if (conversion.converter == nullptr) return copyPiece(conversion, piece, count);
    return runConverter(conversion, piece, count, false);
}

void finishStream(StreamConversion& conversion) {
    if (conversion.outputStopped) return;
    if (conversion.converter != nullptr) runConverter(conversion, nullptr, 0, true);
    // An odd last byte of copied UTF-16 goes as it is, as the blocks write it.
    if (conversion.oddByteHeld && !conversion.outputStopped) writeOut(conversion, &conversion.oddByte, 1);
    // A ^Z still held ends the output: under /Z it is left out.
}

}  // namespace xel
