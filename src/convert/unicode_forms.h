// The two forms of Unicode text that the converters read and write: UTF-8 and UTF-16 in either
// byte order. A step that decodes a legacy code is written once over its output form, and a step
// that encodes one once over its input form; each form reads one code point, writes one, writes
// what stands for a sequence that cannot be converted, and knows its byte order mark.
#pragma once
#include <cstdint>

#include "convert/block_cursor.h"
#include "convert/conversion_state.h"
#include "convert/utf8_sequences.h"

namespace xel {

enum class ByteOrder : std::uint8_t { little, big };

// What a form's reader gives besides a code point: the end of the input, or invalidSequence.
inline constexpr std::int32_t endOfText = -2;

inline constexpr std::uint32_t highSurrogateFirst = 0xD800;
inline constexpr std::uint32_t lowSurrogateFirst = 0xDC00;
inline constexpr std::uint32_t surrogateEnd = 0xE000;

struct Utf8Form {
    static constexpr bool isUtf16 = false;
    static constexpr std::uint32_t markLength = 3;
    static constexpr std::uint8_t mark[3] = {0xEF, 0xBB, 0xBF};

    template <class Access>
    static bool putAscii(Access& io, std::uint8_t byte) {
        return io.put(byte);
    }
    // Any code point of Unicode but a surrogate.
    template <class Access>
    static bool put(Access& io, std::uint32_t codePoint) {
        if (codePoint < 0x10000) [[likely]]
            return putCodePoint(io, codePoint);
        return io.putPair(static_cast<std::uint8_t>(0xF0 | (codePoint >> 18)),
                          static_cast<std::uint8_t>(0x80 | ((codePoint >> 12) & 0x3F))) &&
               io.putPair(static_cast<std::uint8_t>(0x80 | ((codePoint >> 6) & 0x3F)),
                          static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F)));
    }
    template <class Access>
    static bool replaceOrStop(Access& io, bool replace) {
        return replaceOrStopInUtf8(io, replace);
    }
    // The next code point, endOfText, or invalidSequence once a maximal invalid part is taken.
    template <class Access>
    static std::int32_t take(Access& io) {
        const int byte = io.take();
        if (Access::canEnd && byte == endOfInput) return endOfText;
        if (byte < 0x80) return byte;
        return readUtf8Sequence(io, static_cast<std::uint8_t>(byte));
    }
};

template <ByteOrder byteOrder>
struct Utf16Form {
    static constexpr bool isUtf16 = true;
    static constexpr ByteOrder order = byteOrder;
    static constexpr std::uint32_t markLength = 2;
    static constexpr std::uint8_t mark[2] = {order == ByteOrder::little ? std::uint8_t{0xFF} : std::uint8_t{0xFE},
                                             order == ByteOrder::little ? std::uint8_t{0xFE} : std::uint8_t{0xFF}};

    template <class Access>
    static bool putUnit(Access& io, std::uint32_t unit) {
        const auto low = static_cast<std::uint8_t>(unit & 0xFF);
        const auto high = static_cast<std::uint8_t>(unit >> 8);
        return order == ByteOrder::little ? io.putPair(low, high) : io.putPair(high, low);
    }
    template <class Access>
    static bool putAscii(Access& io, std::uint8_t byte) {
        return putUnit(io, byte);
    }
    // Above U+FFFF as a surrogate pair.
    template <class Access>
    static bool put(Access& io, std::uint32_t codePoint) {
        if (codePoint < 0x10000) [[likely]]
            return putUnit(io, codePoint);
        const std::uint32_t offset = codePoint - 0x10000;
        return putUnit(io, highSurrogateFirst + (offset >> 10)) && putUnit(io, lowSurrogateFirst + (offset & 0x3FF));
    }
    template <class Access>
    static bool replaceOrStop(Access& io, bool replace) {
        if (replace) return putUnit(io, replacementCharacter);
        io.markUnconvertible();
        return false;
    }
    static constexpr std::uint32_t unitOf(int first, int second) {
        return order == ByteOrder::little ? static_cast<std::uint32_t>(first | (second << 8))
                                          : static_cast<std::uint32_t>((first << 8) | second);
    }
    // The next code point, endOfText, or invalidSequence: an odd byte at the end, an unpaired
    // surrogate. A unit after a high surrogate that does not pair with it is left unread.
    template <class Access>
    static std::int32_t take(Access& io) {
        const int first = io.take();
        if (Access::canEnd && first == endOfInput) return endOfText;
        const int second = io.take();
        if (Access::canEnd && second == endOfInput) return invalidSequence;
        const std::uint32_t unit = unitOf(first, second);
        if (unit < highSurrogateFirst || unit >= surrogateEnd) [[likely]]
            return static_cast<std::int32_t>(unit);
        if (unit >= lowSurrogateFirst) return invalidSequence;
        const int nextFirst = io.peek();
        if (Access::canEnd && nextFirst == endOfInput) return invalidSequence;
        const int nextSecond = io.peekSecond();
        if (Access::canEnd && nextSecond == endOfInput) return invalidSequence;
        const std::uint32_t next = unitOf(nextFirst, nextSecond);
        if (next < lowSurrogateFirst || next >= surrogateEnd) return invalidSequence;
        io.take();
        io.take();
        return static_cast<std::int32_t>(0x10000 + ((unit - highSurrogateFirst) << 10) + (next - lowSurrogateFirst));
    }
};

using Utf16Little = Utf16Form<ByteOrder::little>;
using Utf16Big = Utf16Form<ByteOrder::big>;

// The JIS forms of the six characters that the Microsoft mapping of the tables gives its own
// code points (WAVE DASH, DOUBLE VERTICAL LINE, MINUS SIGN, CENT, POUND and NOT SIGN), as Unix
// software decodes them; every other code point as it is.
constexpr std::uint32_t jisFormOf(std::uint32_t codePoint) {
    switch (codePoint) {
        case 0xFF5E:
            return 0x301C;
        case 0x2225:
            return 0x2016;
        case 0xFF0D:
            return 0x2212;
        case 0xFFE0:
            return 0x00A2;
        case 0xFFE1:
            return 0x00A3;
        case 0xFFE2:
            return 0x00AC;
        default:
            return codePoint;
    }
}

// A code point of index jis0208, in its JIS form where the state asks for it.
constexpr std::uint32_t decodedCodePoint(std::uint32_t codePoint, const ConversionState& mode) {
    return mode.jisForms ? jisFormOf(codePoint) : codePoint;
}

}  // namespace xel
