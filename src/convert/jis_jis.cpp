// JIS into JIS: the JIS reader of jis_reader.h writes the text again with the escapes and the
// 7-bit form that the options chose.
#include "convert/converters.h"
#include "convert/jis_reader.h"

namespace xel {

void jisToJis() { jis_reading::convertFromJis<jis_reading::Target::jis>(); }

}  // namespace xel
