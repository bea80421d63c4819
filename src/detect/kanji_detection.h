// Detection of a file's Kanji code across buffers. The UTF-8 test that runs before it
// (utf8_text.h) keeps its own carry here too, so that one clearDetectionCarry starts both afresh.
#pragma once
#include <cstdint>

#include "driver/run_settings.h"

namespace xel {

struct DetectionCarry {
    std::uint8_t pendingState = 0;
    std::uint8_t ambiguityFlags = 0;
    // The UTF-8 test's multi-byte sequence cut by the end of the last buffer: how many
    // continuation bytes it still needs, and the range the next one must fall in.
    std::uint8_t utf8BytesNeeded = 0;
    std::uint8_t utf8NextLow = 0x80;
    std::uint8_t utf8NextHigh = 0xBF;
    // What the UTF-8 test has seen of the multi-byte characters so far (utf8_text.cpp).
    std::uint8_t utf8Shapes = 0;
};

extern DetectionCarry detectionCarry;

void clearDetectionCarry();
// How many bytes at the end of the last buffer begin the sequence that pendingState waits on:
// 2 after ESC "$", 1 after a lead byte or ESC, 0 when nothing is pending.
std::uint32_t pendingSequenceLength();
// 0 undetermined, 1 Shift-JIS, 2 EUC, 3 JIS, 6 cannot identify.
KanjiCode detectKanjiCode(const std::uint8_t* buffer, std::uint32_t count);
// The code detectKanjiCode gives for a buffer that begins with these count bytes, whatever
// follows them in it: a sequence that only one code produces, found with all the bytes its
// look-ahead reads. codeUndetermined while what follows may still change the answer (the flags
// of ambiguous pairs decide only at the buffer's end). The carry is left as it was.
KanjiCode settledKanjiCode(const std::uint8_t* buffer, std::uint32_t count);

}  // namespace xel
