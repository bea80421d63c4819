// upperCaseSjis over any bytes: only single-byte "a" to "z" change, by 20h; a Shift-JIS lead
// byte and the byte after it are copied as they are; the length never changes.
#include <cstring>
#include <string_view>

#include "detect/byte_classes.h"
#include "driver/options.h"
#include "fuzz_check.h"
#include "report/short_string.h"

using namespace xel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ShortString input = makeShortString(std::string_view(reinterpret_cast<const char*>(data), size));
    const ShortString upper = upperCaseSjis(input);
    FUZZ_CHECK(upper.length == input.length, "length %u became %u", input.length, upper.length);

    bool secondByte = false;
    for (std::size_t i = 0; i < input.length; ++i) {
        const auto in = static_cast<std::uint8_t>(input.text[i]);
        const auto out = static_cast<std::uint8_t>(upper.text[i]);
        std::uint8_t expected = in;
        if (secondByte) {
            secondByte = false;
        } else if (isSjisLead(in)) {
            secondByte = true;
        } else if (in >= 'a' && in <= 'z') {
            expected = static_cast<std::uint8_t>(in - 0x20);
        }
        FUZZ_CHECK(out == expected, "byte %zu: %02X became %02X, expected %02X", i, in, out, expected);
    }

    // Uppercasing changes no lead byte, so the pairs stay where they were: doing it twice is
    // doing it once.
    const ShortString twice = upperCaseSjis(upper);
    FUZZ_CHECK(twice.view() == upper.view(), "a second uppercasing changed the text");
    return 0;
}
