/*
 * Builds and changes ShortStrings in place; length alone marks the end, as no terminating zero is
 * written.
 */
#include "report/short_string.h"

#include <algorithm>
#include <cstring>

namespace xel {

ShortString makeShortString(std::string_view text) {
    ShortString result;
    appendText(result, text);
    return result;
}

ShortString spaces(std::uint8_t count) {
    ShortString result;
    std::memset(result.text, ' ', count);
    result.length = count;
    return result;
}

void appendString(ShortString& destination, const ShortString& source) { appendText(destination, source.view()); }

void appendText(ShortString& destination, std::string_view source) {
    // With length 250 and a source of 10 bytes, room is 5: five bytes are copied, the rest is
    // dropped, and length ends at 255, the most it can hold.
    const std::size_t room = sizeof destination.text - destination.length;
    const std::size_t count = std::min(room, source.size());
    std::memcpy(destination.text + destination.length, source.data(), count);
    destination.length = static_cast<std::uint8_t>(destination.length + count);
}

void cutString(ShortString& string, std::uint8_t maximum) {
    if (string.length > maximum) string.length = maximum;
}

}  // namespace xel
