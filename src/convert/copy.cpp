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
ConversionStop copyThrough() {
    startCursors();
    ConversionStop stop = ConversionStop::inputEnd;
    for (;;) {
        const std::uint32_t count = blockCursor.bytesLeft;
        std::memcpy(blockCursor.outputPosition, blockCursor.inputPosition, count);
        blockCursor.outputPosition += count;
        blockCursor.roomLeft -= count;
        blockCursor.inputPosition += count;
        blockCursor.bytesLeft = 0;
        if (!nextInputBlock()) break;
        if (!nextOutputBlock()) {
            stop = ConversionStop::outputFull;
            break;
        }
    }
    finishCursors();
    return stop;
}

SpanResult copySpan(InputSpan input, OutputSpan output) {
    const std::size_t count = std::min(input.size(), output.size());
    std::copy_n(input.data(), count, output.data());
    return {count < input.size() ? ConversionStop::outputFull : ConversionStop::inputEnd, count, count};
}

}  // namespace xel
