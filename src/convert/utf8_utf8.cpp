// UTF-8 into UTF-8 is the copy (the writer converts the newlines): every byte is kept, a byte
// order mark included.
#include "convert/converters.h"

namespace xel {

void utf8ToUtf8() { copyThrough(); }

}  // namespace xel
