/*
 * Copies a text with its controls replaced, or hands it back unchanged when the display mode or
 * the kind of standard error calls for no masking.
 */
#include "report/shown_text.h"

#include <cstdint>

#include "driver/handle_probes.h"
#include "driver/run_settings.h"

namespace xel {

namespace {

constexpr std::uint8_t utf8C1Lead = 0xC2;  // U+0080 to U+009F are C2 80h to C2 9Fh

bool isControlByte(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }
bool isC1Trail(std::uint8_t byte) { return byte >= 0x80 && byte <= 0x9F; }

}  // namespace

ShortString withControlsMasked(const ShortString& text) {
    ShortString shown;
    std::uint8_t length = 0;
    for (std::uint8_t i = 0; i < text.length; ++i) {
        const auto byte = static_cast<std::uint8_t>(text.text[i]);
        // The length test keeps a C2 at the very end from being paired with a byte outside the
        // text; it is copied as it is. The bytes 41 C2 85 42 become "A?B", so the result is never
        // longer than the text.
        if (byte == utf8C1Lead && i + 1 < text.length && isC1Trail(static_cast<std::uint8_t>(text.text[i + 1]))) {
            shown.text[length++] = '?';
            ++i;
        } else {
            shown.text[length++] = isControlByte(byte) ? '?' : static_cast<char>(byte);
        }
    }
    shown.length = length;
    return shown;
}

ShortString shownOnConsole(const ShortString& text) {
    if (runSettings.displayMode == displayResultsOnly) return text;
    if (!isConsoleOutput(standardError)) return text;
    return withControlsMasked(text);
}

}  // namespace xel
