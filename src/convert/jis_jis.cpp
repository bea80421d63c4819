// JIS into JIS: the JIS reader of jis_reader.h writes the text again with the escapes and the
// 7-bit form that the options chose.
#include "convert/converters.h"
#include "convert/jis_reader.h"

namespace xel {

ConversionStop jisToJis(FileConversion& file) {
    return convertOverBlocks<JisToJis, ConverterPath::withKernels>(file, startConversion(conversionSettingsOf(file)));
}

SpanResult jisToJisSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpan<JisToJis, ConverterPath::withKernels>(input.data(), input.size(), output.data(), output.size(),
                                                             state, last);
}

}  // namespace xel
