// UTF-8 and UTF-16 into each other (the steps and their bounds in utf8_utf16.h), over the
// blocks and over spans.
#include "convert/utf8_utf16.h"

#include "convert/converters.h"

namespace xel {

ConversionStop utf8ToUtf16le() { return convertFileWith<Utf8ToUtf16<ByteOrder::little>>(); }
ConversionStop utf8ToUtf16be() { return convertFileWith<Utf8ToUtf16<ByteOrder::big>>(); }
ConversionStop utf16leToUtf8() { return convertFileWith<Utf16ToUtf8<ByteOrder::little>>(); }
ConversionStop utf16beToUtf8() { return convertFileWith<Utf16ToUtf8<ByteOrder::big>>(); }

SpanResult utf8ToUtf16leSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf8ToUtf16<ByteOrder::little>>(input, output, state, last);
}
SpanResult utf8ToUtf16beSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf8ToUtf16<ByteOrder::big>>(input, output, state, last);
}
SpanResult utf16leToUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16ToUtf8<ByteOrder::little>>(input, output, state, last);
}
SpanResult utf16beToUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16ToUtf8<ByteOrder::big>>(input, output, state, last);
}

}  // namespace xel
