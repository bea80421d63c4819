// JIS and UTF-8 into each other, by index jis0208. The reader knows the escapes of the JIS
// reader (ESC $ B, ESC $ @ and ESC K open a kanji run; ESC ( J, ESC ( B, ESC ( H and ESC H return
// to single-byte text, read as ASCII) and ESC ( I, after which bytes 21h-5Fh are half-width
// katakana; in 7-bit mode SO and SI shift kana in and out as well. The writer is the JIS writer
// of jis_output.h, with the escapes and the 7-bit form the options chose.
#pragma once
#include "convert/conversion_state.h"
#include "convert/jis_output.h"
#include "convert/kernels/jis_writer.h"
#include "convert/jis_tables.h"
#include "convert/kernels/jis_utf8.h"
#include "convert/stretch.h"
#include "convert/unicode_forms.h"
#include "convert/utf8_sequences.h"
#include "detect/byte_classes.h"

namespace xel {

namespace jis_utf8 {

constexpr bool isJisByte(int byte) { return byte >= 0x21 && byte <= 0x7E; }

template <class Form, class Access>
bool unconvertibleInJis(Access& io, const ConversionState& state) {
    return Form::replaceOrStop(io, state.replace);
}

// A byte of single-byte text, not ESC and not a shift that is recognised.
template <class Form, class Access>
bool singleByteToUtf8(Access& io, const ConversionState& state, std::uint8_t byte) {
    if (byte < 0x21) return Form::putAscii(io, byte);  // controls and the space, in every mode
    if (byte >= 0x80) {
        // 8-bit kana, as 8-bit JIS holds them.
        if (isKanaByte(byte)) return Form::put(io, kanaCodePoint(byte));
        return unconvertibleInJis<Form>(io, state);
    }
    if (state.textMode == JisMode::kana || state.inputShifted) {
        if (byte <= 0x5F) return Form::put(io, kanaCodePoint(byte | 0x80));
        return unconvertibleInJis<Form>(io, state);
    }
    return Form::putAscii(io, byte);
}

// A byte inside a kanji run: a control byte or the space, or the first byte of a pair. A byte
// that cannot be a second byte (ESC, a control byte, the space) is not part of the pair and is
// read next; one from 7Fh up is.
template <class Form, class Access>
bool kanjiByteToUtf8(Access& io, const ConversionState& state, std::uint8_t first) {
    if (first < 0x21) return Form::putAscii(io, first);
    if (!isJisByte(first)) return unconvertibleInJis<Form>(io, state);
    const int second = io.peek();
    if (Access::canEnd && second == endOfInput) {
        unconvertibleInJis<Form>(io, state);  // the first byte of a pair at the end
        return false;
    }
    if (isJisByte(second)) {
        io.take();
        const std::uint16_t codePoint = jis0208CodePoints[(first - 0x21) * 94 + second - 0x21];
        if (codePoint != 0) return Form::put(io, decodedCodePoint(codePoint, state));
    } else if (second >= 0x7F) {
        io.take();
    }
    return unconvertibleInJis<Form>(io, state);
}

// An escape sequence, its ESC taken. An ESC that starts none of the sequences is one sequence
// that cannot be converted; the bytes after it are read as text.
template <class Form, class Access>
bool escapeToUtf8(Access& io, ConversionState& state) {
    const int next = io.peek();
    if (Access::canEnd && next == endOfInput) {
        unconvertibleInJis<Form>(io, state);
        return false;
    }
    if (next == 'K' || next == 'H') {
        io.take();
        state.textMode = next == 'K' ? JisMode::kanji : JisMode::roman;
        return true;
    }
    if (next != '$' && next != '(') return unconvertibleInJis<Form>(io, state);
    io.take();
    const int final = io.peek();
    const int mode = Access::canEnd && final == endOfInput ? notAnEscape : modeAfterEscape(next, final);
    if (mode != notAnEscape) {
        io.take();
        state.textMode = static_cast<JisMode>(mode);
        return true;
    }
    if (!unconvertibleInJis<Form>(io, state)) return false;
    const auto intermediate = static_cast<std::uint8_t>(next);
    return state.textMode == JisMode::kanji ? kanjiByteToUtf8<Form>(io, state, intermediate)
                                            : singleByteToUtf8<Form>(io, state, intermediate);
}

// Converts one character or escape sequence; false at the end of the input, at a failed write,
// or where the conversion stops.
template <class Form, class Access>
bool jisCharacterToUnicode(Access& io, ConversionState& state) {
    const int byte = io.take();
    if (Access::canEnd && byte == endOfInput) return false;
    const auto current = static_cast<std::uint8_t>(byte);
    if (current == escapeByte) return escapeToUtf8<Form>(io, state);
    if (state.textMode == JisMode::kanji) return kanjiByteToUtf8<Form>(io, state, current);
    if (state.jis.sevenBit && (current == shiftOut || current == shiftIn)) {
        state.inputShifted = current == shiftOut;
        return true;
    }
    return singleByteToUtf8<Form>(io, state, current);
}

template <class Access>
bool jisCharacterToUtf8(Access& io, ConversionState& state) {
    return jisCharacterToUnicode<Utf8Form>(io, state);
}

template <class Form, class Access>
bool unicodeCharacterToJis(Access& io, ConversionState& state) {
    JisOutputState& jis = state.jis;
    const std::int32_t read = Form::take(io);
    if (Access::canEnd && read == endOfText) {
        endJisOutput(io, jis);
        return false;
    }
    if (read >= 0 && read < 0x80) return putJisSingle(io, jis, static_cast<std::uint8_t>(read));
    if (read != invalidSequence) {
        const auto codePoint = static_cast<std::uint32_t>(read);
        if (codePoint < 0x10000) {
            const std::uint16_t pointer = eucPointerOf(codePoint);
            if (pointer < eucPointerCount) [[likely]] {
                return putJisPair(io, jis, static_cast<std::uint8_t>(0x21 + pointer / 94),
                                  static_cast<std::uint8_t>(0x21 + pointer % 94));
            }
        }
        if (codePoint >= halfWidthKanaFirst && codePoint <= halfWidthKanaLast) {
            return putJisSingle(io, jis, static_cast<std::uint8_t>(codePoint - halfWidthKanaFirst + 0xA1));
        }
        if (codePoint == 0xA5) return putJisSingle(io, jis, 0x5C);
        if (codePoint == 0x203E) return putJisSingle(io, jis, 0x7E);
    }
    if (state.replace) return putJisPair(io, jis, 0x22, 0x2E);  // the geta mark
    // The output ends as the conversion of the text before the sequence would: runs closed.
    endJisOutput(io, jis);
    io.markUnconvertible();
    return false;
}

template <class Access>
bool utf8CharacterToJis(Access& io, ConversionState& state) {
    return unicodeCharacterToJis<Utf8Form>(io, state);
}

}  // namespace jis_utf8

// Sequences of at most 3 bytes (ESC "$" "B"); into UTF-8 a byte writes at most 3 (U+FFFD, or a
// kana), into UTF-16 2. In roman text, not shifted, plain bytes go out to UTF-8 as they are. The
// fast loop (into UTF-8) knows the Microsoft forms alone.
template <class Form>
struct JisToUnicode {
    using OutputForm = Form;
    static constexpr std::uint32_t longest = 3;
    static constexpr std::uint32_t growth = Form::isUtf16 ? 2 : 3;
    static constexpr StepStops stops = StepStops::whenUnconvertible;
    static constexpr PlainRun plainRun = Form::isUtf16 ? PlainRun::none : PlainRun::roman;
    static constexpr bool hasKernel = !Form::isUtf16;
    static constexpr bool skipsByteOrderMark = false;
    static bool takesPlainRun(const ConversionState& state) {
        return state.textMode == JisMode::roman && !state.inputShifted;
    }
    template <class Access>
    static bool step(Access& io, ConversionState& state) {
        return jis_utf8::jisCharacterToUnicode<Form>(io, state);
    }
    static void kernel(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output,
                       ConversionState& state) {
        if (state.jisForms) return;
        convertJisCharactersToUtf8(input, end, output, state.textMode, state.inputShifted);
    }
};
using JisToUtf8 = JisToUnicode<Utf8Form>;

// Sequences of at most 4 bytes. The most a byte writes is a replaced byte after a shifted
// section: SI, the kanji-in escape and the geta mark, 6 bytes. In single-byte text with nothing
// shifted, ASCII goes out as it is; the fast loop (from UTF-8) takes the ASCII and the
// three-byte sequences of JIS X 0208, with the escapes between them.
template <class Form>
struct UnicodeToJis {
    using InputForm = Form;
    static constexpr std::uint32_t longest = 4;
    static constexpr std::uint32_t growth = 6;
    static constexpr StepStops stops = StepStops::whenUnconvertible;
    static constexpr PlainRun plainRun = Form::isUtf16 ? PlainRun::none : PlainRun::ascii;
    static constexpr bool hasKernel = !Form::isUtf16;
    static constexpr bool skipsByteOrderMark = true;
    static bool takesPlainRun(const ConversionState& state) { return !state.jis.kanjiMode && !state.jis.outputShifted; }
    template <class Access>
    static bool step(Access& io, ConversionState& state) {
        return jis_utf8::unicodeCharacterToJis<Form>(io, state);
    }
    static void kernel(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output,
                       ConversionState& state) {
        convertCharactersToJis<fast::Utf8SequencesAsJis, false>(input, end, output, state.jis);
    }
};
using Utf8ToJis = UnicodeToJis<Utf8Form>;

}  // namespace xel
