// Shift-JIS and UTF-16 into each other (the steps and their bounds in sjis_utf16.h), over the
// blocks and over spans.
#include "convert/sjis_utf16.h"

#include "convert/converters.h"

namespace xel {

ConversionStop sjisToUtf16le() { return convertFileWith<SjisToUtf16Little>(); }
ConversionStop sjisToUtf16be() { return convertFileWith<SjisToUtf16Big>(); }
ConversionStop utf16leToSjis() { return convertFileWith<Utf16LittleToSjis>(); }
ConversionStop utf16beToSjis() { return convertFileWith<Utf16BigToSjis>(); }

SpanResult sjisToUtf16leSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<SjisToUtf16Little>(input, output, state, last);
}
SpanResult sjisToUtf16beSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<SjisToUtf16Big>(input, output, state, last);
}
SpanResult utf16leToSjisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16LittleToSjis>(input, output, state, last);
}
SpanResult utf16beToSjisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16BigToSjis>(input, output, state, last);
}

}  // namespace xel
