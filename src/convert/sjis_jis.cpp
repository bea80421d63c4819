// Shift-JIS and JIS into each other (the steps and their bounds in sjis_jis.h and jis_reader.h), over
// the blocks and over spans.
#include "convert/sjis_jis.h"

#include "convert/converters.h"

namespace xel {

ConversionStop sjisToJis(FileConversion& file) {
    return convertOverBlocks<SjisToJis, ConverterPath::withKernels>(file, startConversion(conversionSettingsOf(file)));
}

SpanResult sjisToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpan<SjisToJis, ConverterPath::withKernels>(input.data(), input.size(), output.data(), output.size(),
                                                              state, last);
}

ConversionStop jisToSjis(FileConversion& file) {
    return convertOverBlocks<JisToSjis, ConverterPath::withKernels>(file, startConversion(conversionSettingsOf(file)));
}

SpanResult jisToSjisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpan<JisToSjis, ConverterPath::withKernels>(input.data(), input.size(), output.data(), output.size(),
                                                              state, last);
}

}  // namespace xel
