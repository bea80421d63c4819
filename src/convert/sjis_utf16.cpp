// Shift-JIS and UTF-16 into each other (the steps and their bounds in sjis_utf16.h), over the
// blocks and over spans.
#include "convert/sjis_utf16.h"

#include "convert/converters.h"

namespace xel {

// Binds the four definitions to the shared runners: a file starts from a state made of its own
// settings, while spans go on in the caller's state, so the spans of one text must share it and
// come in order.
ConversionStop sjisToUtf16le(FileConversion& file) { return convertFileWith<SjisToUtf16Little>(file); }
ConversionStop sjisToUtf16be(FileConversion& file) { return convertFileWith<SjisToUtf16Big>(file); }
ConversionStop utf16leToSjis(FileConversion& file) { return convertFileWith<Utf16LittleToSjis>(file); }
ConversionStop utf16beToSjis(FileConversion& file) { return convertFileWith<Utf16BigToSjis>(file); }

// The first call also writes the byte order mark, so an output under 2 bytes gives outputFull with
// nothing read.
SpanResult sjisToUtf16leSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<SjisToUtf16Little>(input, output, state, last);
}
SpanResult sjisToUtf16beSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<SjisToUtf16Big>(input, output, state, last);
}
// A first span of only FF, with last false, is carried in the state until the next call shows
// whether FE completes the mark.
SpanResult utf16leToSjisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16LittleToSjis>(input, output, state, last);
}
SpanResult utf16beToSjisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16BigToSjis>(input, output, state, last);
}

}  // namespace xel
