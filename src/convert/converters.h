// The converters between the Kanji codes, each in two forms.
//
// Over the blocks (the road for files): converts the whole input under the block cursors in one
// pass and leaves outputRoomLeft (and, on a failed write, outputStopped) in the file plan;
// returns why it stopped. Its settings are the run's.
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

// Set by dispatchConversion when the conversion stopped at a sequence it cannot convert (and
// was not told to replace it): the output holds exactly the conversion of the input before that
// sequence, and the input is perhaps not read to its end. Cleared by every dispatchConversion.
extern bool unconvertibleFound;
// The input handed to the next conversion begins at the start of the text, where a byte order
// mark of UTF-8 input is left out. Stream mode clears it once a piece has been converted: a
// later piece starts in the middle of the text.
extern bool atStartOfText;

using InputSpan = std::span<const std::uint8_t>;
using OutputSpan = std::span<std::uint8_t>;

// The pass-through copy: binary files and every pair of codes that needs no code conversion.
ConversionStop copyThrough();
SpanResult copySpan(InputSpan input, OutputSpan output);

ConversionStop sjisToEuc();
ConversionStop eucToSjis();
ConversionStop sjisToJis();
ConversionStop eucToJis();
ConversionStop jisToSjis();
ConversionStop jisToEuc();
ConversionStop jisToJis();

SpanResult sjisToEucSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult eucToSjisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult sjisToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult eucToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult jisToSjisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult jisToEucSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult jisToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);

// To and from UTF-8, by the WHATWG Encoding Standard's tables. utf8ToUtf8 is the copy that
// newline conversion rides on: every byte is kept, a byte order mark included.
ConversionStop sjisToUtf8();
ConversionStop eucToUtf8();
ConversionStop jisToUtf8();
ConversionStop utf8ToSjis();
ConversionStop utf8ToEuc();
ConversionStop utf8ToJis();
ConversionStop utf8ToUtf8();

SpanResult sjisToUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult eucToUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult jisToUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf8ToSjisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf8ToEucSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);
SpanResult utf8ToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last);

}  // namespace xel
