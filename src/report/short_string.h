// A length byte and at most 255 bytes: every message, option word, status line and shown path.
// Appending stops at 255 bytes; nothing here allocates.
#pragma once
#include <cstdint>
#include <string_view>

namespace xel {

struct ShortString {
    std::uint8_t length = 0;
    char text[255] = {};

    std::string_view view() const { return {text, length}; }
};

ShortString makeShortString(std::string_view text);  // cut at 255 bytes
ShortString spaces(std::uint8_t count);
void appendString(ShortString& destination, const ShortString& source);
void appendText(ShortString& destination, std::string_view source);  // same rule as appendString
void cutString(ShortString& string, std::uint8_t maximum);           // shorten to at most maximum

}  // namespace xel
