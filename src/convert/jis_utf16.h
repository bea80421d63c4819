// JIS and UTF-16 into each other, in either byte order: the steps of jis_utf8.h over the UTF-16
// form of unicode_forms.h (the same tables, the same unconvertible sequences).
#pragma once
#include "convert/jis_utf8.h"
#include "convert/unicode_forms.h"

namespace xel {

using JisToUtf16Little = JisToUnicode<Utf16Little>;
using JisToUtf16Big = JisToUnicode<Utf16Big>;
using Utf16LittleToJis = UnicodeToJis<Utf16Little>;
using Utf16BigToJis = UnicodeToJis<Utf16Big>;

}  // namespace xel
