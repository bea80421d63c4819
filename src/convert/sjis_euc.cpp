// Shift-JIS and EUC into each other (the steps and their bounds in sjis_euc.h), over the blocks
// and over spans.
#include "convert/sjis_euc.h"

#include "convert/converters.h"

namespace xel {

ConversionStop sjisToEuc(FileConversion& file) {
    return convertOverBlocks<SjisToEuc, ConverterPath::withKernels>(file, startConversion(conversionSettingsOf(file)));
}

ConversionStop eucToSjis(FileConversion& file) {
    return convertOverBlocks<EucToSjis, ConverterPath::withKernels>(file, startConversion(conversionSettingsOf(file)));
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
