// EUC and JIS into each other (the steps and their bounds in euc_jis.h and jis_reader.h), over
// the blocks and over spans.
#include "convert/euc_jis.h"

#include "convert/converters.h"

namespace xel {

ConversionStop eucToJis(FileConversion& file) {
    return convertOverBlocks<EucToJis, ConverterPath::withKernels>(file, startConversion(conversionSettingsOf(file)));
}

SpanResult eucToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpan<EucToJis, ConverterPath::withKernels>(input.data(), input.size(), output.data(), output.size(),
                                                             state, last);
}

ConversionStop jisToEuc(FileConversion& file) {
    return convertOverBlocks<JisToEuc, ConverterPath::withKernels>(file, startConversion(conversionSettingsOf(file)));
}

SpanResult jisToEucSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpan<JisToEuc, ConverterPath::withKernels>(input.data(), input.size(), output.data(), output.size(),
                                                             state, last);
}

}  // namespace xel
