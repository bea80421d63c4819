// Shift-JIS and EUC into each other (the steps and their bounds in sjis_euc.h), over the blocks
// and over spans.
#include "convert/sjis_euc.h"

#include "convert/converters.h"

namespace xel {

ConversionStop sjisToEuc() {
    return convertOverBlocks<SjisToEuc, ConverterPath::withKernels>(startConversion(conversionSettingsOfRun()));
}

ConversionStop eucToSjis() {
    return convertOverBlocks<EucToSjis, ConverterPath::withKernels>(startConversion(conversionSettingsOfRun()));
}

SpanResult sjisToEucSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpan<SjisToEuc, ConverterPath::withKernels>(input.data(), input.size(), output.data(), output.size(),
                                                              state, last);
}

SpanResult eucToSjisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpan<EucToSjis, ConverterPath::withKernels>(input.data(), input.size(), output.data(), output.size(),
                                                              state, last);
}

}  // namespace xel
