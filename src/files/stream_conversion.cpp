#include "files/stream_conversion.h"

#include <algorithm>

#include "convert/converters.h"
#include "convert/file_port.h"
#include "detect/byte_classes.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "platform/error_codes.h"
#include "report/run_end.h"

namespace xel {

namespace {

constexpr std::uint16_t outputBlock = 0;

// Hands count bytes (at most a block) to the writer. Under /Z a ^Z that ends them waits for the
// next bytes, so that the one at the very end of the output is never written.
bool writeOut(StreamConversion& conversion, const std::uint8_t* bytes, std::uint32_t count) {
    if (count == 0 || conversion.outputStopped) return !conversion.outputStopped;
    if (conversion.dropsCtrlZ) {
        if (conversion.ctrlZHeld) {  // more follows: the ^Z held back goes out before it
            conversion.ctrlZHeld = false;
            static constexpr std::uint8_t held = ctrlZ;
            const std::uint16_t handed = writeBlock(&held, 1, false);
            if (bytesWritten != handed) conversion.outputStopped = true;
            if (conversion.outputStopped) return false;
        }
        if (bytes[count - 1] == ctrlZ) {
            conversion.ctrlZHeld = true;
            if (--count == 0) return true;
        }
    }
    const std::uint16_t handed = writeBlock(bytes, count, false);
    if (bytesWritten != handed) conversion.outputStopped = true;
    return !conversion.outputStopped;
}

bool flushOutput(StreamConversion& conversion) {
    const std::uint32_t count = conversion.outputFill;
    conversion.outputFill = 0;
    return writeOut(conversion, blockPool.blocks[outputBlock], count);
}

// Runs the converter over input (empty and last at the end of the text), writing block 0 each
// time it fills and once at the end.
bool runConverter(StreamConversion& conversion, const std::uint8_t* input, std::uint32_t count, bool last) {
    std::uint8_t* const output = blockPool.blocks[outputBlock];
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
            unconvertibleFound = true;
            failWith(errorUnconvertible);
        }
        return flushOutput(conversion);
    }
}

// What dispatchConversion copies too: binary input, a code not known, a legacy code or UTF-8 into
// itself.
bool isCopied(std::uint8_t input, std::uint8_t output) {
    return isBinary || input == codeUndetermined || input == codeUnidentified || (input == output && input != codeJis);
}

}  // namespace

void startStreamConversion(StreamConversion& conversion, bool atTextStart) {
    const std::uint8_t input = runSettings.inputCode;
    const std::uint8_t output = runSettings.outputCode;
    conversion.converter = isCopied(input, output) ? nullptr : spanConverterFor(input, output);
    // A pair the blocks convert must never go out copied for want of its span form.
    if (conversion.converter == nullptr && !isCopied(input, output)) failWith(errorInternal);
    conversion.state = startConversion(conversionSettingsOfRun());
    // Only UTF-8 input looks for a byte order mark, and only at the start of the text.
    conversion.state.byteOrderMarkChecked = !(atTextStart && runSettings.inputCode == codeUtf8);
}

bool copyPiece(StreamConversion& conversion, const std::uint8_t* piece, std::uint32_t count) {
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
    // A ^Z still held ends the output: under /Z it is left out.
}

}  // namespace xel
