// Shift-JIS and UTF-8 into each other, by index jis0208 (the mapping of Windows code page 932).
// Shift-JIS is cut into sequences as the WHATWG decoder cuts it: a pair without a character is
// one sequence, and a second byte below 80h of such a pair is a character of its own.
#pragma once
#include "convert/conversion_state.h"
#include "convert/jis_tables.h"
#include "convert/kernels/sjis_utf16.h"
#include "convert/kernels/sjis_utf8.h"
#include "convert/sjis_byte_tests.h"
#include "convert/stretch.h"
#include "convert/unicode_forms.h"
#include "convert/utf8_sequences.h"
#include "detect/byte_classes.h"

namespace xel {

namespace sjis_utf8 {

// Each converts one character; false at the end of the input, at a failed write, or where the
// conversion stops at a sequence it cannot convert.

// Into the Unicode form Form (unicode_forms.h).
template <class Form, class Access>
bool sjisCharacterToUnicode(Access& io, const ConversionState& mode) {
    const int byte = io.take();
    if (Access::canEnd && byte == endOfInput) return false;
    const auto lead = static_cast<std::uint8_t>(byte);
    if (lead < 0x80) return Form::putAscii(io, lead);
    if (isLeadByte(lead)) {
        const int next = io.take();
        if (Access::canEnd && next == endOfInput) {
            Form::replaceOrStop(io, mode.replace);  // a lead byte at the end
            return false;
        }
        const auto trail = static_cast<std::uint8_t>(next);
        if (isTrailByte(trail)) {
            const std::uint16_t codePoint = jis0208CodePoints[sjisPointer(lead, trail)];
            if (codePoint != 0) return Form::put(io, decodedCodePoint(codePoint, mode));
        }
        if (!Form::replaceOrStop(io, mode.replace)) return false;
        // A second byte below 80h is not part of the sequence: it stands for itself.
        return trail < 0x80 ? Form::putAscii(io, trail) : true;
    }
    if (lead >= 0xA1 && lead <= 0xDF) return Form::put(io, kanaCodePoint(lead));
    if (lead == 0x80) return Form::put(io, 0x80);
    return Form::replaceOrStop(io, mode.replace);  // A0, FD-FF
}

template <class Access>
bool sjisCharacterToUtf8(Access& io, const ConversionState& mode) {
    return sjisCharacterToUnicode<Utf8Form>(io, mode);
}

// The Shift-JIS bytes of a code point that is not ASCII, or false when it has none.
inline bool sjisOf(std::uint32_t codePoint, BytePair& bytes, bool& single) {
    if (codePoint < 0x10000) {
        const std::uint16_t pointer = sjisPointerOf(codePoint);
        if (pointer != noPointer) [[likely]] {
            bytes = sjisPairOf(pointer);
            single = false;
            return true;
        }
    }
    single = true;
    if (codePoint >= halfWidthKanaFirst && codePoint <= halfWidthKanaLast) {
        bytes.first = static_cast<std::uint8_t>(codePoint - halfWidthKanaFirst + 0xA1);
        return true;
    }
    // U+0080 is 80h; the yen sign and the overline are the single bytes that ASCII gives them.
    if (codePoint == 0x80)
        bytes.first = 0x80;
    else if (codePoint == 0xA5)
        bytes.first = 0x5C;
    else if (codePoint == 0x203E)
        bytes.first = 0x7E;
    else
        return false;
    return true;
}

template <class Access>
bool replaceOrStopInSjis(Access& io, bool replace) {
    if (replace) return io.putPair(0x81, 0xAC);  // the geta mark
    io.markUnconvertible();
    return false;
}

// From the Unicode form Form.
template <class Form, class Access>
bool unicodeCharacterToSjis(Access& io, const ConversionState& mode) {
    const std::int32_t codePoint = Form::take(io);
    if (Access::canEnd && codePoint == endOfText) return false;
    if (codePoint >= 0 && codePoint < 0x80) return io.put(static_cast<std::uint8_t>(codePoint));
    BytePair bytes;
    bool single;
    if (codePoint == invalidSequence || !sjisOf(static_cast<std::uint32_t>(codePoint), bytes, single)) {
        return replaceOrStopInSjis(io, mode.replace);
    }
    return single ? io.put(bytes.first) : io.putPair(bytes.first, bytes.second);
}

template <class Access>
bool utf8CharacterToSjis(Access& io, const ConversionState& mode) {
    return unicodeCharacterToSjis<Utf8Form>(io, mode);
}

}  // namespace sjis_utf8

// Characters of at most 2 bytes; into UTF-8 a kana byte, or a byte that is replaced, writes 3;
// into UTF-16 every character writes 2. The fast loop knows the Microsoft forms alone.
template <class Form>
struct SjisToUnicode {
    using OutputForm = Form;
    static constexpr std::uint32_t longest = 2;
    static constexpr std::uint32_t growth = Form::isUtf16 ? 2 : 3;
    static constexpr StepStops stops = StepStops::whenUnconvertible;
    static constexpr PlainRun plainRun = Form::isUtf16 ? PlainRun::none : PlainRun::ascii;
    static constexpr bool hasKernel = true;
    static constexpr bool skipsByteOrderMark = false;
    static bool takesPlainRun([[maybe_unused]] const ConversionState& state) { return true; }
    template <class Access>
    static bool step(Access& io, [[maybe_unused]] ConversionState& state) {
        return sjis_utf8::sjisCharacterToUnicode<Form>(io, state);
    }
    static void kernel(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output,
                       const ConversionState& state) {
        if (state.jisForms) return;
        if constexpr (Form::isUtf16) {
            convertSjisCharactersToUtf16<Form::order>(input, end, output);
        } else {
            convertSjisCharactersToUtf8(input, end, output);
        }
    }
};
using SjisToUtf8 = SjisToUnicode<Utf8Form>;

// Sequences of at most 4 bytes (a surrogate pair of UTF-16 too); a byte that is replaced writes
// the 2 of the geta mark.
template <class Form>
struct UnicodeToSjis {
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
        return sjis_utf8::unicodeCharacterToSjis<Form>(io, state);
    }
    static void kernel(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output,
                       [[maybe_unused]] ConversionState& state) {
        if constexpr (Form::isUtf16) {
            convertUtf16CharactersToSjis<Form::order>(input, end, output);
        } else {
            convertUtf8CharactersToSjis(input, end, output);
        }
    }
};
using Utf8ToSjis = UnicodeToSjis<Utf8Form>;

}  // namespace xel
