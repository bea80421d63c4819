// UTF-8 into UTF-8 is the copy (the writer converts the newlines): every byte is kept, a byte
// order mark included. Over a span it is copySpan. Under /WB a text without the mark is copied
// behind one (utf8_utf16.h).
#include "convert/converters.h"
#include "convert/utf8_utf16.h"

namespace xel {

ConversionStop utf8ToUtf8(FileConversion& file) { return copyThrough(file); }

ConversionStop utf8ToMarkedUtf8(FileConversion& file) { return convertFileWith<Utf8ToMarkedUtf8>(file); }

SpanResult utf8ToMarkedUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf8ToMarkedUtf8>(input, output, state, last);
}

}  // namespace xel
