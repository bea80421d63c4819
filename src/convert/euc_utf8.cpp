// EUC and UTF-8 into each other (the steps and their bounds in euc_utf8.h), over the blocks and
// over spans.
#include "convert/euc_utf8.h"

#include "convert/converters.h"

namespace xel {

ConversionStop eucToUtf8(FileConversion& file) {
    return convertOverBlocks<EucToUtf8, ConverterPath::withKernels>(file, startConversion(conversionSettingsOf(file)));
}

SpanResult eucToUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpan<EucToUtf8, ConverterPath::withKernels>(input.data(), input.size(), output.data(), output.size(),
                                                              state, last);
}

ConversionStop utf8ToEuc(FileConversion& file) {
    return convertOverBlocks<Utf8ToEuc, ConverterPath::withKernels>(file, startConversion(conversionSettingsOf(file)));
}

SpanResult utf8ToEucSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpan<Utf8ToEuc, ConverterPath::withKernels>(input.data(), input.size(), output.data(), output.size(),
                                                              state, last);
}

}  // namespace xel
