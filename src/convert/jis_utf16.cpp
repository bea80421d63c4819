// JIS and UTF-16 into each other (the steps and their bounds in jis_utf16.h), over the
// blocks and over spans.
#include "convert/jis_utf16.h"

#include "convert/converters.h"

namespace xel {

// Each entry point fixes the direction and byte order at compile time by naming one step type; the
// file form and the span form of a conversion name the same type, so they share its steps.
ConversionStop jisToUtf16le(FileConversion& file) { return convertFileWith<JisToUtf16Little>(file); }
ConversionStop jisToUtf16be(FileConversion& file) { return convertFileWith<JisToUtf16Big>(file); }
// All four signatures match, so a Big type named here by mistake would still compile.
ConversionStop utf16leToJis(FileConversion& file) { return convertFileWith<Utf16LittleToJis>(file); }
ConversionStop utf16beToJis(FileConversion& file) { return convertFileWith<Utf16BigToJis>(file); }

// The caller owns the state, which is passed on by reference; nothing here starts or resets it.
SpanResult jisToUtf16leSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<JisToUtf16Little>(input, output, state, last);
}
SpanResult jisToUtf16beSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<JisToUtf16Big>(input, output, state, last);
}
SpanResult utf16leToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16LittleToJis>(input, output, state, last);
}
SpanResult utf16beToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16BigToJis>(input, output, state, last);
}

}  // namespace xel
