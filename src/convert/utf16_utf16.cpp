// UTF-16 into UTF-16 (the steps and their bounds in utf16_utf16.h), over the blocks and over
// spans.
#include "convert/utf16_utf16.h"

#include "convert/converters.h"

namespace xel {

// Binds each pairing of byte orders to one UnicodeToUnicode type, so both orders are fixed at
// compile time, and the file and span entries of a pairing share the same step and kernel.
ConversionStop utf16leToUtf16be(FileConversion& file) { return convertFileWith<Utf16LittleToUtf16Big>(file); }
ConversionStop utf16beToUtf16le(FileConversion& file) { return convertFileWith<Utf16BigToUtf16Little>(file); }
// Not a plain byte copy even with equal orders: the step decodes each code point, so D800 before
// 0041 stops it or, with replace set, gives FFFD and then 0041.
ConversionStop utf16leToUtf16le(FileConversion& file) { return convertFileWith<Utf16LittleToUtf16Little>(file); }
ConversionStop utf16beToUtf16be(FileConversion& file) { return convertFileWith<Utf16BigToUtf16Big>(file); }

// The step turns 3D D8 00 DE into U+1F600 and writes D8 3D DE 00.
SpanResult utf16leToUtf16beSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16LittleToUtf16Big>(input, output, state, last);
}
SpanResult utf16beToUtf16leSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16BigToUtf16Little>(input, output, state, last);
}
SpanResult utf16leToUtf16leSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16LittleToUtf16Little>(input, output, state, last);
}
SpanResult utf16beToUtf16beSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16BigToUtf16Big>(input, output, state, last);
}

}  // namespace xel
