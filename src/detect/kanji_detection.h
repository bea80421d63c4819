// Detection of a file's Kanji code across buffers, and the UTF-8 test that runs before it.
#pragma once
#include <cstdint>

namespace xel {

struct DetectionCarry {
    std::uint8_t pendingState = 0;
    std::uint8_t ambiguityFlags = 0;
};

extern DetectionCarry detectionCarry;

void clearDetectionCarry();
// 0 undetermined, 1 Shift-JIS, 2 EUC, 3 JIS, 6 cannot identify.
std::uint8_t detectKanjiCode(const std::uint8_t* buffer, std::uint32_t count);
// The buffer is valid UTF-8 (a sequence cut by its end counts as valid) and holds at least one
// complete multi-byte character.
bool isUtf8Text(const std::uint8_t* buffer, std::uint32_t count);

}  // namespace xel
