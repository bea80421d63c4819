// How a converter runs: each converter is written once, as the step that converts one character
// (a template over an Access), with its bounds, the plain run it passes on unchanged and its fast
// loop, if any, in a definition record (sjis_euc.h and the other pair headers). The runner takes
// that step over a span or over the blocks.
//
// Over a stretch, a part of the input far enough from the ends of input and output that no
// character started in it can read past the input or fill the output, the step reads and writes
// through bare pointers and nothing is checked. A character near the ends runs through a checked
// access: over a span, one that notices the end of the input and of the output and lets the
// runner undo the character; over the blocks, the cursor (takeByte, storeByte), which makes every
// block change through the cursor steps, exactly as byte by byte: the byte that fills an output
// block is always stored through the cursor, and the input moves on to the next block only when
// the cursor asks for a byte past the last one.
//
// A definition C holds:
//   longest, growth  the longest character in input bytes and the most it writes per byte read;
//   stops            StepStops::whenUnconvertible when the step may stop at a sequence;
//   plainRun         the bytes the runner copies in bulk before a step (PlainRun), and
//   takesPlainRun(state), whether the state passes them on unchanged now;
//   step(io, state)  one character: false at the end of the input, at a failed write or where
//                    it stops (having called io.markUnconvertible());
//   kernel(input, end, output, state), the fast loop over a stretch, when hasKernel;
//   skipsByteOrderMark  a reader of Unicode that steps over the byte order mark of its
//                    InputForm (unicode_forms.h) at the start;
//   OutputForm       where the output is Unicode: its byte order mark is written at the start
//                    of the text, always for UTF-16, for UTF-8 when the state asks for it.
#pragma once
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "convert/block_cursor.h"
#include "convert/conversion_state.h"
#include "convert/converters.h"
#include "convert/plain_run.h"
#include "convert/unicode_forms.h"

namespace xel {

// Whether a step may stop the conversion inside a stretch: the steps of the conversions to and
// from UTF-8 stop at the first sequence they cannot convert. Steps that never stop return true
// throughout a stretch, and their runner does not look.
enum class StepStops { never, whenUnconvertible };

// The single bytes that a converter passes on unchanged in some states, which the runner copies
// eight bytes at a time before the next step: ASCII, or the roman JIS bytes but ESC, SO and SI.
enum class PlainRun { none, ascii, roman };

// Whether the fast loops run (the program) or the steps alone (the definition they are held to,
// which only the agreement tests run).
enum class ConverterPath { withKernels, stepsOnlyForTests };

// Reading and writing through the cursor, block changes included. A byte read may be the end of
// the input, and a write may fail.
struct CursorAccess {
    FileConversion& file;
    BlockCursor& cursor;
    bool unconvertible = false;
    bool writeFailed = false;

    static constexpr bool canEnd = true;

    int take() { return takeByte(file, cursor); }
    int peek() { return peekByte(file, cursor); }
    // The byte after the next, in the same block: UTF-16 units never straddle two.
    int peekSecond() {
        if (peekByte(file, cursor) == endOfInput) return endOfInput;
        return cursor.bytesLeft >= 2 ? cursor.inputPosition[1] : endOfInput;
    }
    bool put(std::uint8_t byte) { return wrote(storeByte(file, cursor, byte)); }
    bool putPair(std::uint8_t first, std::uint8_t second) { return wrote(storePair(file, cursor, first, second)); }
    bool putTriple(std::uint8_t first, std::uint8_t second, std::uint8_t third) {
        return wrote(storeTriple(file, cursor, first, second, third));
    }
    void markUnconvertible() { unconvertible = true; }

private:
    bool wrote(bool ok) {
        writeFailed = !ok;
        return ok;
    }
};

// Reading and writing over a stretch: the input holds every byte a character started before end
// can need, and the output has room for all that the stretch can write.
struct StretchAccess {
    const std::uint8_t* input;
    const std::uint8_t* end;  // no character starts at or after end
    std::uint8_t* output;

    static constexpr bool canEnd = false;

    int take() { return *input++; }
    int peek() const { return *input; }
    int peekSecond() const { return input[1]; }
    bool put(std::uint8_t byte) {
        *output++ = byte;
        return true;
    }
    bool putPair(std::uint8_t first, std::uint8_t second) {
        output[0] = first;
        output[1] = second;
        output += 2;
        return true;
    }
    bool putTriple(std::uint8_t first, std::uint8_t second, std::uint8_t third) {
        output[0] = first;
        output[1] = second;
        output[2] = third;
        output += 3;
        return true;
    }
    // Inside a stretch a step returns false only where it stops.
    void markUnconvertible() {}
};

// Reading and writing near the ends of a span. Past the input it gives the end of the input when
// the span is the last of the text and otherwise notes that the character needs more; a write
// past the output fails and is noted. Either way the runner undoes the character.
struct SpanEndAccess {
    const std::uint8_t* input;
    const std::uint8_t* end;
    std::uint8_t* output;
    std::uint8_t* outputEnd;
    bool last;
    bool needsMore = false;
    bool full = false;
    bool unconvertible = false;

    static constexpr bool canEnd = true;

    int take() { return input != end ? *input++ : pastEnd(); }
    int peek() { return input != end ? *input : pastEnd(); }
    int peekSecond() { return end - input >= 2 ? input[1] : pastEnd(); }
    bool put(std::uint8_t byte) {
        if (output == outputEnd) {
            full = true;
            return false;
        }
        *output++ = byte;
        return true;
    }
    bool putPair(std::uint8_t first, std::uint8_t second) { return put(first) && put(second); }
    bool putTriple(std::uint8_t first, std::uint8_t second, std::uint8_t third) {
        return put(first) && put(second) && put(third);
    }
    void markUnconvertible() { unconvertible = true; }

private:
    int pastEnd() {
        if (!last) needsMore = true;
        return endOfInput;
    }
};

// The number of input bytes at which characters may start in a stretch, for a converter whose
// characters are at most longest bytes and write at most growth bytes for each byte they read.
// The characters started there read at most inputLeft bytes and write at most outputLeft.
constexpr std::size_t stretchLength(std::size_t inputLeft, std::size_t outputLeft, std::uint32_t longest,
                                    std::uint32_t growth) {
    const std::size_t readable = std::min(inputLeft, outputLeft / growth);
    return readable >= longest ? readable - (longest - 1) : 0;
}

// The plain run at input, copied to output up to end; false when the byte at input starts none.
template <class C>
inline bool copyPlainRun(const ConversionState& state, const std::uint8_t*& input, const std::uint8_t* end,
                         std::uint8_t*& output) {
    if constexpr (C::plainRun == PlainRun::ascii) {
        // The state first: inside a kanji run it rules the run out before the byte is looked at.
        if (!C::takesPlainRun(state) || !isAsciiByte(*input)) return false;
        copyPlainBytes<highBytesOf, isAsciiByte>(input, end, output);
        return true;
    } else if constexpr (C::plainRun == PlainRun::roman) {
        if (!C::takesPlainRun(state) || !isPlainRomanByte(*input)) return false;
        copyPlainBytes<highOrControlBytesOf, isPlainRomanByte>(input, end, output);
        return true;
    } else {
        return false;
    }
}

// One character of a stretch: the plain run that starts there, else the step, whose reading and
// writing are held to the bounds of C in debug builds. False only where the step stopped, with
// stoppedAt at the start of the sequence that stopped it.
template <class C>
[[gnu::always_inline]] inline bool stepInStretch(StretchAccess& stretch, ConversionState& state,
                                                 const std::uint8_t*& stoppedAt) {
    if (copyPlainRun<C>(state, stretch.input, stretch.end, stretch.output)) return true;
    const std::uint8_t* const start = stretch.input;
    [[maybe_unused]] const std::uint8_t* const outputStart = stretch.output;
    const bool carriesOn = C::step(stretch, state);
    assert(stretch.input - start <= static_cast<std::ptrdiff_t>(C::longest));
    assert(stretch.output - outputStart <= static_cast<std::ptrdiff_t>(C::growth) * (stretch.input - start));
    if constexpr (C::stops == StepStops::never) {
        return true;
    } else {
        if (!carriesOn) stoppedAt = start;
        return carriesOn;
    }
}

// Converts the characters that start before end. Inside a stretch a fast loop converts what it
// can in bulk, with exactly the bytes the step would write, and leaves the next character to the
// step. Where it gives up early (text full of half-width kana, say), the step alone takes the
// next stepRunBytes, so that such text does not pay for a failed attempt at every character.
// False where a step stopped.
template <class C, ConverterPath path>
[[gnu::always_inline]] inline bool convertStretchLocally(StretchAccess& stretch, ConversionState& state,
                                                         const std::uint8_t*& stoppedAt) {
    constexpr std::ptrdiff_t stepRunBytes = 64;
    if constexpr (path == ConverterPath::stepsOnlyForTests || !C::hasKernel) {
        while (stretch.input < stretch.end) {
            if (!stepInStretch<C>(stretch, state, stoppedAt)) return false;
        }
    } else {
        while (stretch.input < stretch.end) {
            // A plain run is copied a word at a time before the fast loop, which would take it
            // a window at a time with far more work per byte.
            copyPlainRun<C>(state, stretch.input, stretch.end, stretch.output);
            if (stretch.input >= stretch.end) break;
            const std::uint8_t* const start = stretch.input;
            [[maybe_unused]] const std::uint8_t* const outputStart = stretch.output;
            C::kernel(stretch.input, stretch.end, stretch.output, state);
            assert(stretch.output - outputStart <= static_cast<std::ptrdiff_t>(C::growth) * (stretch.input - start));
            const bool gaveUpEarly = stretch.input - start < stepRunBytes / 2;
            const std::uint8_t* const stepUntil =
                stretch.input + (gaveUpEarly ? std::min(stepRunBytes, stretch.end - stretch.input) : 0);
            do {
                if (stretch.input >= stretch.end) break;
                if (!stepInStretch<C>(stretch, state, stoppedAt)) return false;
            } while (stretch.input < stepUntil);
        }
    }
    return true;
}

template <class C, ConverterPath path>
[[gnu::always_inline]] inline bool convertStretch(StretchAccess& stretch, ConversionState& state,
                                                  const std::uint8_t*& stoppedAt) {
    // Both in locals of this loop, which no store of the output can reach.
    StretchAccess io = stretch;
    ConversionState local = state;
    const bool carriesOn = convertStretchLocally<C, path>(io, local, stoppedAt);
    stretch = io;
    state = local;
    return carriesOn;
}

// A byte order mark at the start of the input of a Unicode reader is not text: it is stepped
// over. Returns false when the input is too short to tell and more of it is to come.
template <class Form>
inline bool passByteOrderMark(const std::uint8_t*& input, const std::uint8_t* end, bool last) {
    const auto size = static_cast<std::size_t>(end - input);
    const std::size_t compared = std::min<std::size_t>(size, Form::markLength);
    if (!std::equal(input, input + compared, Form::mark)) return true;
    if (compared == Form::markLength) {
        input += Form::markLength;
        return true;
    }
    return last;
}

template <class C>
constexpr bool writesUnicode = requires {
    typename C::OutputForm;
};

// Whether the output of C begins with a byte order mark: UTF-16 always, UTF-8 when asked (/WB).
template <class C>
constexpr bool writesByteOrderMark(const ConversionState& state) {
    if constexpr (writesUnicode<C>) {
        return C::OutputForm::isUtf16 || state.utf8Mark;
    } else {
        return false;
    }
}

template <class C>
constexpr std::uint32_t outputMarkLength() {
    if constexpr (writesUnicode<C>) {
        return C::OutputForm::markLength;
    } else {
        return 0;
    }
}

// The whole characters of the input that fit in the output, the state in a local throughout so
// that no store of the output can reach it. A character cut by the end of the input (not the
// last of the text) stays unread: the result is inputEnd with read short of the input.
template <class C, ConverterPath path>
[[gnu::flatten]] SpanResult convertWholeCharacters(const std::uint8_t* input, std::size_t inputSize,
                                                   std::uint8_t* output, std::size_t outputSize, ConversionState& state,
                                                   bool last) {
    ConversionState local = state;
    const std::uint8_t* in = input;
    const std::uint8_t* const inputEnd = input + inputSize;
    std::uint8_t* out = output;
    std::uint8_t* const outputEnd = output + outputSize;
    const auto result = [&](ConversionStop stop, const std::uint8_t* readTo, const std::uint8_t* writtenTo) {
        state = local;
        return SpanResult{stop, static_cast<std::size_t>(readTo - input), static_cast<std::size_t>(writtenTo - output)};
    };
    if constexpr (C::skipsByteOrderMark || writesUnicode<C>) {
        if (!local.byteOrderMarkChecked) {
            if constexpr (C::skipsByteOrderMark) {
                if (!passByteOrderMark<typename C::InputForm>(in, inputEnd, last)) {
                    return result(ConversionStop::inputEnd, input, out);
                }
            }
            if (writesByteOrderMark<C>(local)) {
                constexpr std::uint32_t length = outputMarkLength<C>();
                if (static_cast<std::size_t>(outputEnd - out) < length) {
                    return result(ConversionStop::outputFull, input, out);
                }
                if constexpr (writesUnicode<C>) out = std::copy(C::OutputForm::mark, C::OutputForm::mark + length, out);
            }
            local.byteOrderMarkChecked = true;
        }
    }
    for (;;) {
        const std::size_t length = stretchLength(static_cast<std::size_t>(inputEnd - in),
                                                 static_cast<std::size_t>(outputEnd - out), C::longest, C::growth);
        if (length != 0) {
            StretchAccess stretch{in, in + length, out};
            const std::uint8_t* stoppedAt = nullptr;
            const bool carriesOn = convertStretch<C, path>(stretch, local, stoppedAt);
            in = stretch.input;
            out = stretch.output;
            if (!carriesOn) return result(ConversionStop::unconvertible, stoppedAt, out);
        }
        if (in == inputEnd && !last) return result(ConversionStop::inputEnd, in, out);
        const ConversionState before = local;
        SpanEndAccess access{in, inputEnd, out, outputEnd, last};
        const bool carriesOn = C::step(access, local);
        if (access.needsMore || access.full) {
            local = before;
            return result(access.full ? ConversionStop::outputFull : ConversionStop::inputEnd, in, out);
        }
        if (access.unconvertible) return result(ConversionStop::unconvertible, in, access.output);
        in = access.input;
        out = access.output;
        if (!carriesOn) return result(ConversionStop::inputEnd, in, out);  // the end of the text
    }
}

// The form a worker calls: the whole input, a character cut by its end carried in the state and
// finished by the next call. last: no more of the text follows, so its end closes what is open.
template <class C, ConverterPath path>
SpanResult convertSpan(const std::uint8_t* input, std::size_t inputSize, std::uint8_t* output, std::size_t outputSize,
                       ConversionState& state, bool last) {
    static_assert(C::longest <= sizeof(state.carried) + 1);
    std::size_t read = 0;
    std::size_t written = 0;
    if (state.carriedCount != 0) {
        // The carried bytes and enough of the input to finish their character.
        std::uint8_t joined[2 * C::longest];
        const std::size_t carried = state.carriedCount;
        const std::size_t added = std::min(inputSize, std::size_t{C::longest});
        std::copy(state.carried, state.carried + carried, joined);
        std::copy(input, input + added, joined + carried);
        state.carriedCount = 0;
        const SpanResult joinedResult = convertWholeCharacters<C, path>(joined, carried + added, output, outputSize,
                                                                        state, last && added == inputSize);
        written = joinedResult.written;
        if (joinedResult.read < carried) {
            // Not finished: the output is full, the sequence cannot be converted, or the input
            // is still too short.
            if (joinedResult.stop == ConversionStop::inputEnd) {
                state.carriedCount = static_cast<std::uint8_t>(carried + added - joinedResult.read);
                std::copy(joined + joinedResult.read, joined + carried + added, state.carried);
                return {ConversionStop::inputEnd, inputSize, written};
            }
            if (joinedResult.stop == ConversionStop::outputFull) {
                state.carriedCount = static_cast<std::uint8_t>(carried);
                std::copy(joined, joined + carried, state.carried);
            }
            return {joinedResult.stop, 0, written};
        }
        read = joinedResult.read - carried;
        if (joinedResult.stop != ConversionStop::inputEnd || (read == inputSize && last)) {
            return {joinedResult.stop, read, written};
        }
    }
    const SpanResult rest = convertWholeCharacters<C, path>(input + read, inputSize - read, output + written,
                                                            outputSize - written, state, last);
    read += rest.read;
    written += rest.written;
    if (rest.stop == ConversionStop::inputEnd && read < inputSize) {
        assert(inputSize - read < C::longest);
        state.carriedCount = static_cast<std::uint8_t>(inputSize - read);
        std::copy(input + read, input + inputSize, state.carried);
        read = inputSize;
    }
    return {rest.stop, read, written};
}

// A byte order mark at the start of the input of a Unicode reader, in the first block, which
// holds at least three bytes unless it is the whole input.
template <class Form>
inline void skipByteOrderMark(BlockCursor& cursor) {
    const std::uint8_t* const text = cursor.inputPosition;
    if (cursor.bytesLeft >= Form::markLength && std::equal(Form::mark, Form::mark + Form::markLength, text)) {
        cursor.inputPosition += Form::markLength;
        cursor.bytesLeft -= Form::markLength;
    }
}

// The road for files: the whole input under the block cursors, the characters inside the
// current blocks by convertWholeCharacters (whose output stops one byte short of the end of the
// block) and each character that reaches an end of a block through the cursor. Records the room
// left in the file plan (and, on a failed write, outputStopped).
template <class C, ConverterPath path>
ConversionStop convertOverBlocks(FileConversion& file, ConversionState state) {
    startCursors(file);
    BlockCursor cursor = file.cursor;
    // Only at the start of the text: a later piece of stream mode starts in the middle of it.
    if constexpr (C::skipsByteOrderMark) {
        if (file.atStartOfText) skipByteOrderMark<typename C::InputForm>(cursor);
    }
    if constexpr (writesUnicode<C>) {
        if (file.atStartOfText && writesByteOrderMark<C>(state)) {
            for (const std::uint8_t byte : C::OutputForm::mark) {
                if (!storeByte(file, cursor, byte)) {
                    file.cursor = cursor;
                    finishCursors(file);
                    return ConversionStop::outputFull;
                }
            }
        }
    }
    state.byteOrderMarkChecked = true;
    ConversionStop stop = ConversionStop::inputEnd;
    for (;;) {
        const SpanResult inside = convertWholeCharacters<C, path>(
            cursor.inputPosition, cursor.bytesLeft, cursor.outputPosition, cursor.roomLeft - 1, state, false);
        cursor.inputPosition += inside.read;
        cursor.bytesLeft -= static_cast<std::uint32_t>(inside.read);
        cursor.outputPosition += inside.written;
        cursor.roomLeft -= static_cast<std::uint32_t>(inside.written);
        if (inside.stop == ConversionStop::unconvertible) {
            stop = ConversionStop::unconvertible;
            break;
        }
        CursorAccess access{file, cursor};
        if (!C::step(access, state)) {
            if (access.unconvertible)
                stop = ConversionStop::unconvertible;
            else if (access.writeFailed)
                stop = ConversionStop::outputFull;
            break;
        }
    }
    file.cursor = cursor;
    finishCursors(file);
    return stop;
}

// The two entry points of a converter (converters.h), for the pair files: over the blocks with
// the file's settings, and over a span.
template <class C>
ConversionStop convertFileWith(FileConversion& file) {
    return convertOverBlocks<C, ConverterPath::withKernels>(file, startConversion(conversionSettingsOf(file)));
}

template <class C>
SpanResult convertSpanWith(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpan<C, ConverterPath::withKernels>(input.data(), input.size(), output.data(), output.size(), state,
                                                      last);
}

}  // namespace xel
