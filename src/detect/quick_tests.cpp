// The two quick looks at a file's first block: binary content and the kind of its first
// newline.
#include "detect/quick_tests.h"

#include <algorithm>

#include "detect/byte_classes.h"
#include "driver/run_settings.h"

namespace xel {

namespace {
constexpr std::uint32_t binarySampleSize = 256;
}  // namespace

// Binary when at least one in sixteen of the first 256 bytes is a control that text does not
// hold; a single one suffices in a buffer of fewer than 32 bytes.
int detectBinary(const std::uint8_t* buffer, std::uint32_t count) {
    if (count == 0) return 0;
    const std::uint32_t examined = std::min(count, binarySampleSize);
    const std::uint32_t threshold = std::max<std::uint32_t>(examined / 16, 1);
    std::uint32_t binaryControls = 0;
    for (std::uint32_t i = 0; i < examined; ++i) {
        if (isBinaryControl(buffer[i])) ++binaryControls;
    }
    return binaryControls >= threshold ? 1 : 0;
}

int detectNewline(const std::uint8_t* buffer, std::uint32_t count, bool continued) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (buffer[i] == lineFeed) return newlineLf;
        if (buffer[i] != carriageReturn) continue;
        if (i + 1 < count) return buffer[i + 1] == lineFeed ? newlineCrLf : newlineCr;
        // A buffer that is not continued is the whole file, and nothing follows the CR.
        return continued ? newlineNone : newlineCr;
    }
    return newlineNone;
}

}  // namespace xel
