// Shift-JIS and UTF-8 into each other (the steps and their bounds in sjis_utf8.h), over the
// blocks and over spans.
#include "convert/sjis_utf8.h"

#include "convert/converters.h"

namespace xel {

ConversionStop sjisToUtf8(FileConversion& file) {
    return convertOverBlocks<SjisToUtf8, ConverterPath::withKernels>(file, startConversion(conversionSettingsOf(file)));
}

SpanResult sjisToUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpan<SjisToUtf8, ConverterPath::withKernels>(input.data(), input.size(), output.data(), output.size(),
                                                               state, last);
}

ConversionStop utf8ToSjis(FileConversion& file) {
    return convertOverBlocks<Utf8ToSjis, ConverterPath::withKernels>(file, startConversion(conversionSettingsOf(file)));
}

SpanResult utf8ToSjisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpan<Utf8ToSjis, ConverterPath::withKernels>(input.data(), input.size(), output.data(), output.size(),
                                                               state, last);
}

}  // namespace xel
