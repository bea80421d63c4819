// EUC and UTF-8 into each other, by index jis0208 for the pairs, index jis0212 for 8F and two
// bytes, and the user-defined area of Shift-JIS for XEL's own escape: 8F followed by a Shift-JIS
// pair with a lead byte F0-FC. EUC is cut into sequences as the WHATWG decoder cuts it: a byte
// below 80h that cannot continue a sequence is a character of its own.
#pragma once
#include "convert/conversion_state.h"
#include "convert/jis_tables.h"
#include "convert/kernels/euc_utf8.h"
#include "convert/kernels/utf16_loops.h"
#include "convert/sjis_byte_tests.h"
#include "convert/sjis_utf8.h"
#include "convert/stretch.h"
#include "convert/unicode_forms.h"
#include "convert/utf8_sequences.h"
#include "detect/byte_classes.h"

namespace xel {

namespace euc_utf8 {

// A sequence without a character whose last byte was next: that byte, when below 80h, is not
// part of it and stands for itself.
template <class Form, class Access>
bool unconvertibleBefore(Access& io, const ConversionState& mode, int next) {
    if (!Form::replaceOrStop(io, mode.replace)) return false;
    return next < 0x80 ? Form::putAscii(io, static_cast<std::uint8_t>(next)) : true;
}

// 8F and the bytes after it: a pair of JIS X 0212, or XEL's escape for a Shift-JIS pair.
template <class Form, class Access>
bool eucSingleShift3ToUnicode(Access& io, const ConversionState& mode) {
    const int high = io.take();
    if (Access::canEnd && high == endOfInput) {
        Form::replaceOrStop(io, mode.replace);  // cut by the end
        return false;
    }
    const auto first = static_cast<std::uint8_t>(high);
    if (!isEucByte(first)) return unconvertibleBefore<Form>(io, mode, first);
    const int low = io.take();
    if (Access::canEnd && low == endOfInput) {
        Form::replaceOrStop(io, mode.replace);
        return false;
    }
    const auto second = static_cast<std::uint8_t>(low);
    std::uint16_t codePoint = 0;
    if (first >= 0xF0 && first <= 0xFC && isTrailByte(second)) {
        codePoint = static_cast<std::uint16_t>(decodedCodePoint(jis0208CodePoints[sjisPointer(first, second)], mode));
    } else if (isEucByte(second)) {
        codePoint = jis0212CodePoints[eucPointer(first, second)];
    }
    if (codePoint != 0) return Form::put(io, codePoint);
    return unconvertibleBefore<Form>(io, mode, second);
}

template <class Form, class Access>
bool eucCharacterToUnicode(Access& io, const ConversionState& mode) {
    const int byte = io.take();
    if (Access::canEnd && byte == endOfInput) return false;
    const auto first = static_cast<std::uint8_t>(byte);
    if (first < 0x80) return Form::putAscii(io, first);
    if (isEucByte(first)) {
        const int next = io.take();
        if (Access::canEnd && next == endOfInput) {
            Form::replaceOrStop(io, mode.replace);
            return false;
        }
        const auto second = static_cast<std::uint8_t>(next);
        if (isEucByte(second)) {
            const std::uint16_t codePoint = jis0208CodePoints[eucPointer(first, second)];
            if (codePoint != 0) return Form::put(io, decodedCodePoint(codePoint, mode));
        }
        return unconvertibleBefore<Form>(io, mode, second);
    }
    if (first == singleShift2) {
        const int next = io.take();
        if (Access::canEnd && next == endOfInput) {
            Form::replaceOrStop(io, mode.replace);
            return false;
        }
        const auto kana = static_cast<std::uint8_t>(next);
        if (isKanaByte(kana)) return Form::put(io, kanaCodePoint(kana));
        return unconvertibleBefore<Form>(io, mode, kana);
    }
    if (first == singleShift3) return eucSingleShift3ToUnicode<Form>(io, mode);
    return Form::replaceOrStop(io, mode.replace);  // 80-8D, 90-A0, FF
}

template <class Access>
bool eucCharacterToUtf8(Access& io, const ConversionState& mode) {
    return eucCharacterToUnicode<Utf8Form>(io, mode);
}

template <class Access>
bool replaceOrStopInEuc(Access& io, bool replace) {
    if (replace) return io.putPair(0xA2, 0xAE);  // the geta mark
    io.markUnconvertible();
    return false;
}

template <class Form, class Access>
bool unicodeCharacterToEuc(Access& io, const ConversionState& mode) {
    const std::int32_t read = Form::take(io);
    if (Access::canEnd && read == endOfText) return false;
    if (read >= 0 && read < 0x80) return io.put(static_cast<std::uint8_t>(read));
    if (read == invalidSequence) return replaceOrStopInEuc(io, mode.replace);
    const auto codePoint = static_cast<std::uint32_t>(read);
    if (codePoint < 0x10000) {
        const std::uint16_t pointer = eucPointerOf(codePoint);
        if (pointer < eucPointerCount) [[likely]] {
            const BytePair pair = eucPairOf(pointer);
            return io.putPair(pair.first, pair.second);
        }
        if (pointer != noPointer) {
            // 8F and two bytes: a character of JIS X 0212, or of the user-defined area as its
            // Shift-JIS pair.
            const BytePair pair = pointer >= jis0212Flag ? eucPairOf(static_cast<std::uint16_t>(pointer & ~jis0212Flag))
                                                         : sjisPairOf(pointer);
            return io.putTriple(singleShift3, pair.first, pair.second);
        }
    }
    if (codePoint >= halfWidthKanaFirst && codePoint <= halfWidthKanaLast) {
        return io.putPair(singleShift2, static_cast<std::uint8_t>(codePoint - halfWidthKanaFirst + 0xA1));
    }
    if (codePoint == 0xA5) return io.put(0x5C);
    if (codePoint == 0x203E) return io.put(0x7E);
    return replaceOrStopInEuc(io, mode.replace);
}

template <class Access>
bool utf8CharacterToEuc(Access& io, const ConversionState& mode) {
    return unicodeCharacterToEuc<Utf8Form>(io, mode);
}

}  // namespace euc_utf8

// Characters of at most 3 bytes (8F and two); into UTF-8 a byte that is replaced writes 3, into
// UTF-16 no byte writes more than 2. The fast loop knows the Microsoft forms alone.
template <class Form>
struct EucToUnicode {
    using OutputForm = Form;
    static constexpr std::uint32_t longest = 3;
    static constexpr std::uint32_t growth = Form::isUtf16 ? 2 : 3;
    static constexpr StepStops stops = StepStops::whenUnconvertible;
    static constexpr PlainRun plainRun = Form::isUtf16 ? PlainRun::none : PlainRun::ascii;
    static constexpr bool hasKernel = true;
    static constexpr bool skipsByteOrderMark = false;
    static bool takesPlainRun([[maybe_unused]] const ConversionState& state) { return true; }
    template <class Access>
    static bool step(Access& io, [[maybe_unused]] ConversionState& state) {
        return euc_utf8::eucCharacterToUnicode<Form>(io, state);
    }
    static void kernel(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output,
                       const ConversionState& state) {
        if (state.jisForms) return;
        if constexpr (Form::isUtf16) {
            convertPairCharactersToUtf16<eucParts, Form::order>(input, end, output);
        } else {
            convertEucCharactersToUtf8(input, end, output);
        }
    }
};
using EucToUtf8 = EucToUnicode<Utf8Form>;

// Sequences of at most 4 bytes; a byte that is replaced writes the 2 of the geta mark, and a
// character of 2 bytes may write 3 (8F and two, from a unit of UTF-16 too).
template <class Form>
struct UnicodeToEuc {
    using InputForm = Form;
    static constexpr std::uint32_t longest = 4;
    static constexpr std::uint32_t growth = 2;
    static constexpr StepStops stops = StepStops::whenUnconvertible;
    static constexpr PlainRun plainRun = Form::isUtf16 ? PlainRun::none : PlainRun::ascii;
    static constexpr bool hasKernel = true;
    static constexpr bool skipsByteOrderMark = true;
    static bool takesPlainRun([[maybe_unused]] const ConversionState& state) { return true; }
    template <class Access>
    static bool step(Access& io, [[maybe_unused]] ConversionState& state) {
        return euc_utf8::unicodeCharacterToEuc<Form>(io, state);
    }
    static void kernel(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output,
                       [[maybe_unused]] ConversionState& state) {
        if constexpr (Form::isUtf16) {
            convertUtf16CharactersToPairs<Form::order, eucPointerOf, fast16::eucPairBytesOf, eucPointerCount>(
                input, end, output);
        } else {
            convertUtf8CharactersToEuc(input, end, output);
        }
    }
};
using Utf8ToEuc = UnicodeToEuc<Utf8Form>;

}  // namespace xel
