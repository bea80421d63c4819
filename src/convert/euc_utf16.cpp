// EUC and UTF-16 into each other (the steps and their bounds in euc_utf16.h), over the
// blocks and over spans.
#include "convert/euc_utf16.h"

#include "convert/converters.h"

namespace xel {

// Both byte orders run the same EUC step, so a change there reaches all four EUC to UTF-16
// functions. With replacement on, A4 41 gives the replacement and then "A", because a byte below
// 80h is not swallowed by the broken pair.
ConversionStop eucToUtf16le(FileConversion& file) { return convertFileWith<EucToUtf16Little>(file); }
ConversionStop eucToUtf16be(FileConversion& file) { return convertFileWith<EucToUtf16Big>(file); }
// Output can outgrow input: a two-byte unit for a JIS X 0212 character becomes 8F and two bytes.
ConversionStop utf16leToEuc(FileConversion& file) { return convertFileWith<Utf16LittleToEuc>(file); }
ConversionStop utf16beToEuc(FileConversion& file) { return convertFileWith<Utf16BigToEuc>(file); }

// With jisForms set in the caller's state, the kernel returns at once and leaves the characters to
// the step.
SpanResult eucToUtf16leSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<EucToUtf16Little>(input, output, state, last);
}
SpanResult eucToUtf16beSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<EucToUtf16Big>(input, output, state, last);
}
// With replace set in the state, a character that EUC lacks becomes the geta mark, A2 AE.
SpanResult utf16leToEucSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16LittleToEuc>(input, output, state, last);
}
SpanResult utf16beToEucSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16BigToEuc>(input, output, state, last);
}

}  // namespace xel
