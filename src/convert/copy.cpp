// The pass-through copy: binary files and every pair of codes that needs no code conversion.
// Each input block is moved in one piece into the output block that the cursors provide.
#include <algorithm>
#include <cstring>

#include "convert/block_cursor.h"
#include "convert/converters.h"

namespace xel {

// The output block always has room: the first input block holds at most one block and the
// output starts on an empty one, and every later input block goes into the fresh block that
// nextOutputBlock has just provided. So output block k holds exactly input block k.
ConversionStop copyThrough(FileConversion& file) {
    startCursors(file);
    ConversionStop stop = ConversionStop::inputEnd;
    for (;;) {
        const std::uint32_t count = file.cursor.bytesLeft;
        std::memcpy(file.cursor.outputPosition, file.cursor.inputPosition, count);
        file.cursor.outputPosition += count;
        file.cursor.roomLeft -= count;
        file.cursor.inputPosition += count;
        file.cursor.bytesLeft = 0;
        if (!nextInputBlock(file)) break;
        if (!nextOutputBlock(file)) {
            stop = ConversionStop::outputFull;
            break;
        }
    }
    finishCursors(file);
    return stop;
}

SpanResult copySpan(InputSpan input, OutputSpan output) {
    const std::size_t count = std::min(input.size(), output.size());
    std::copy_n(input.data(), count, output.data());
    return {count < input.size() ? ConversionStop::outputFull : ConversionStop::inputEnd, count, count};
}

}  // namespace xel
