// UTF-8 and UTF-16 into each other (the steps and their bounds in utf8_utf16.h), over the
// blocks and over spans.
#include "convert/utf8_utf16.h"

#include "convert/converters.h"

namespace xel {

// Binds each direction and byte order to one UnicodeToUnicode type, which the file entry and the
// span entry share, so a rule changed in that type's step changes for both.
ConversionStop utf8ToUtf16le(FileConversion& file) { return convertFileWith<Utf8ToUtf16<ByteOrder::little>>(file); }
ConversionStop utf8ToUtf16be(FileConversion& file) { return convertFileWith<Utf8ToUtf16<ByteOrder::big>>(file); }
ConversionStop utf16leToUtf8(FileConversion& file) { return convertFileWith<Utf16ToUtf8<ByteOrder::little>>(file); }
ConversionStop utf16beToUtf8(FileConversion& file) { return convertFileWith<Utf16ToUtf8<ByteOrder::big>>(file); }

// E3 81 82 is read as U+3042 and written as 42 30. In E3 81 41 the first two bytes are one invalid
// part, and 41 is then read as its own character.
SpanResult utf8ToUtf16leSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf8ToUtf16<ByteOrder::little>>(input, output, state, last);
}
SpanResult utf8ToUtf16beSpan(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf8ToUtf16<ByteOrder::big>>(input, output, state, last);
}
// The surrogate pair 3D D8 00 DE becomes the four bytes F0 9F 98 80.
SpanResult utf16leToUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16ToUtf8<ByteOrder::little>>(input, output, state, last);
}
SpanResult utf16beToUtf8Span(InputSpan input, OutputSpan output, ConversionState& state, bool last) {
    return convertSpanWith<Utf16ToUtf8<ByteOrder::big>>(input, output, state, last);
}

}  // namespace xel
