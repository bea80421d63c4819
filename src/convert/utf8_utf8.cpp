// UTF-8 into UTF-8 is the copy (the writer converts the newlines): every byte is kept, a byte
// order mark included. Over a span it is copySpan.
#include "convert/converters.h"

namespace xel {

ConversionStop utf8ToUtf8() { return copyThrough(); }

}  // namespace xel
