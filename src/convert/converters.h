// The converters between the Kanji codes, each in two forms.
//
// Over the blocks (the road for files): converts the whole input of the file under its block
// cursors in one pass and leaves outputRoomLeft (and, on a failed write, outputStopped) in its
// plan; returns why it stopped. Its settings are the file's.
//
// Over a span (the form a worker thread calls): converts input into output with the state
// handed in, touching nothing else, and says where it stopped and why (conversion_state.h). A
// character cut by the end of the input is carried in the state to the next call; last says that
// no more of the text follows, so that its end closes what is open (a JIS run) or ends a cut
// character. Call with an empty input and last to finish a text whose end found the output full.
//
// Between the three legacy codes malformed input is text, never an error. dispatchConversion
// picks one.
#pragma once
#include <cstdint>
#include <span>

#include "convert/conversion_state.h"

namespace xel {

struct FileConversion;  // file_conversion.h

using InputSpan = std::span<const std::uint8_t>;
using OutputSpan = std::span<std::uint8_t>;

// The pass-through copy: binary files and every pair of codes that needs no code conversion.
ConversionStop copyThrough(FileConversion& file);
SpanResult copySpan(InputSpan input, OutputSpan output);

ConversionStop sjisToEuc(FileConversion& file);
ConversionStop eucToSjis(FileConversion& file);
ConversionStop sjisToJis(FileConversion& file);
ConversionStop eucToJis(FileConversion& file);
ConversionStop jisToSjis(FileConversion& file);
ConversionStop jisToEuc(FileConversion& file);
ConversionStop jisToJis(FileConversion& file);

SpanResult sjisToEucSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult eucToSjisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult sjisToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult eucToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult jisToSjisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult jisToEucSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult jisToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);

// To and from UTF-8, by the WHATWG Encoding Standard's tables. utf8ToUtf8 is the copy that
// newline conversion rides on: every byte is kept, a byte order mark included.
ConversionStop sjisToUtf8(FileConversion& file);
ConversionStop eucToUtf8(FileConversion& file);
ConversionStop jisToUtf8(FileConversion& file);
ConversionStop utf8ToSjis(FileConversion& file);
ConversionStop utf8ToEuc(FileConversion& file);
ConversionStop utf8ToJis(FileConversion& file);
ConversionStop utf8ToUtf8(FileConversion& file);

SpanResult sjisToUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult eucToUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult jisToUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf8ToSjisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf8ToEucSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf8ToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);

// To and from UTF-16 (little-endian, "le", and big-endian, "be"), by the same tables as UTF-8.
// UTF-16 output begins with a byte order mark; a mark at the start of UTF-16 input is left out.
// utf16leToUtf16le and utf16beToUtf16be convert a text that has no mark; utf8ToMarkedUtf8 copies
// UTF-8 behind a mark (/WB).
ConversionStop sjisToUtf16le(FileConversion& file);
ConversionStop sjisToUtf16be(FileConversion& file);
ConversionStop utf16leToSjis(FileConversion& file);
ConversionStop utf16beToSjis(FileConversion& file);
ConversionStop eucToUtf16le(FileConversion& file);
ConversionStop eucToUtf16be(FileConversion& file);
ConversionStop utf16leToEuc(FileConversion& file);
ConversionStop utf16beToEuc(FileConversion& file);
ConversionStop jisToUtf16le(FileConversion& file);
ConversionStop jisToUtf16be(FileConversion& file);
ConversionStop utf16leToJis(FileConversion& file);
ConversionStop utf16beToJis(FileConversion& file);
ConversionStop utf8ToUtf16le(FileConversion& file);
ConversionStop utf8ToUtf16be(FileConversion& file);
ConversionStop utf16leToUtf8(FileConversion& file);
ConversionStop utf16beToUtf8(FileConversion& file);
ConversionStop utf16leToUtf16be(FileConversion& file);
ConversionStop utf16beToUtf16le(FileConversion& file);
ConversionStop utf16leToUtf16le(FileConversion& file);
ConversionStop utf16beToUtf16be(FileConversion& file);
ConversionStop utf8ToMarkedUtf8(FileConversion& file);

SpanResult sjisToUtf16leSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult sjisToUtf16beSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf16leToSjisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf16beToSjisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult eucToUtf16leSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult eucToUtf16beSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf16leToEucSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf16beToEucSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult jisToUtf16leSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult jisToUtf16beSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf16leToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf16beToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf8ToUtf16leSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf8ToUtf16beSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf16leToUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf16beToUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf16leToUtf16beSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf16beToUtf16leSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf16leToUtf16leSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf16beToUtf16beSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf8ToMarkedUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last);

}  // namespace xel
