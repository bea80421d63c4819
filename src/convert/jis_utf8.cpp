// JIS and UTF-8 into each other (the steps and their bounds in jis_utf8.h), over the blocks and
// over spans.
#include "convert/jis_utf8.h"

#include "convert/converters.h"

namespace xel {

ConversionStop jisToUtf8(FileConversion& file) {
    return convertOverBlocks<JisToUtf8, ConverterPath::withKernels>(file, startConversion(conversionSettingsOf(file)));
}

SpanResult jisToUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpan<JisToUtf8, ConverterPath::withKernels>(input.data(), input.size(), output.data(), output.size(),
                                                              state, last);
}

ConversionStop utf8ToJis(FileConversion& file) {
    return convertOverBlocks<Utf8ToJis, ConverterPath::withKernels>(file, startConversion(conversionSettingsOf(file)));
}

SpanResult utf8ToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpan<Utf8ToJis, ConverterPath::withKernels>(input.data(), input.size(), output.data(), output.size(),
                                                              state, last);
}

}  // namespace xel
