// Shift-JIS and UTF-16 into each other, in either byte order: the steps of sjis_utf8.h over the UTF-16
// form of unicode_forms.h (the same tables, the same unconvertible sequences).
#pragma once
#include "convert/sjis_utf8.h"
#include "convert/unicode_forms.h"

namespace xel {

using SjisToUtf16Little = SjisToUnicode<Utf16Little>;
using SjisToUtf16Big = SjisToUnicode<Utf16Big>;
using Utf16LittleToSjis = UnicodeToSjis<Utf16Little>;
using Utf16BigToSjis = UnicodeToSjis<Utf16Big>;

}  // namespace xel
