// Between the Unicode forms: UTF-8 and UTF-16 into each other, and UTF-16 into UTF-16 (the other
// byte order, or a text without its byte order mark). Each step reads one code point in its
// input form and writes it in its output form; an invalid sequence of UTF-8, an unpaired
// surrogate and an odd byte at the end of UTF-16 cannot be converted (U+FFFD under /R). And UTF-8
// copied behind the byte order mark that /WB asks for.
#pragma once
#include <algorithm>
#include <cstring>

#include "convert/conversion_state.h"
#include "convert/kernels/utf8_utf16.h"
#include "convert/stretch.h"
#include "convert/unicode_forms.h"

namespace xel {

namespace utf8_utf16 {

template <class In, class Out, class Access>
bool unicodeCharacterToUnicode(Access& io, const ConversionState& mode) {
    const std::int32_t codePoint = In::take(io);
    if (Access::canEnd && codePoint == endOfText) return false;
    if (codePoint == invalidSequence) return Out::replaceOrStop(io, mode.replace);
    return Out::put(io, static_cast<std::uint32_t>(codePoint));
}

}  // namespace utf8_utf16

// Characters of at most 4 bytes in either form; no byte read writes more than 2 (a unit of
// UTF-16 three bytes of UTF-8, a byte of UTF-8 a unit).
template <class In, class Out>
struct UnicodeToUnicode {
    using InputForm = In;
    using OutputForm = Out;
    static constexpr std::uint32_t longest = 4;
    static constexpr std::uint32_t growth = 2;
    static constexpr StepStops stops = StepStops::whenUnconvertible;
    static constexpr PlainRun plainRun = PlainRun::none;
    static constexpr bool hasKernel = true;
    static constexpr bool skipsByteOrderMark = true;
    static bool takesPlainRun([[maybe_unused]] const ConversionState& state) { return true; }
    template <class Access>
    static bool step(Access& io, [[maybe_unused]] ConversionState& state) {
        return utf8_utf16::unicodeCharacterToUnicode<In, Out>(io, state);
    }
    static void kernel(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output,
                       [[maybe_unused]] ConversionState& state) {
        if constexpr (In::isUtf16 && Out::isUtf16) {
            convertUtf16UnitsToUtf16<In::order, Out::order>(input, end, output);
        } else if constexpr (In::isUtf16) {
            convertUtf16CharactersToUtf8<In::order>(input, end, output);
        } else {
            convertUtf8CharactersToUtf16<Out::order>(input, end, output);
        }
    }
};

template <ByteOrder order>
using Utf8ToUtf16 = UnicodeToUnicode<Utf8Form, Utf16Form<order>>;
template <ByteOrder order>
using Utf16ToUtf8 = UnicodeToUnicode<Utf16Form<order>, Utf8Form>;

// UTF-8 without a byte order mark into UTF-8 with one (/WB): the mark, then every byte as it is.
struct Utf8ToMarkedUtf8 {
    using OutputForm = Utf8Form;
    static constexpr std::uint32_t longest = 1;
    static constexpr std::uint32_t growth = 1;
    static constexpr StepStops stops = StepStops::never;
    static constexpr PlainRun plainRun = PlainRun::none;
    static constexpr bool hasKernel = true;
    static constexpr bool skipsByteOrderMark = false;
    static bool takesPlainRun([[maybe_unused]] const ConversionState& state) { return true; }
    template <class Access>
    static bool step(Access& io, [[maybe_unused]] ConversionState& state) {
        const int byte = io.take();
        if (Access::canEnd && byte == endOfInput) return false;
        return io.put(static_cast<std::uint8_t>(byte));
    }
    static void kernel(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output,
                       [[maybe_unused]] ConversionState& state) {
        const auto count = static_cast<std::size_t>(end - input);
        std::memcpy(output, input, count);
        input += count;
        output += count;
    }
};

}  // namespace xel
