// UTF-16 into UTF-16: the other byte order unit by unit, or the same order for a text without
// a byte order mark (read under /IW16), which gets one. An unpaired surrogate cannot be
// converted. A text with its mark in the target's order is copied (copyThrough).
#pragma once
#include "convert/utf8_utf16.h"

namespace xel {

using Utf16LittleToUtf16Big = UnicodeToUnicode<Utf16Little, Utf16Big>;
using Utf16BigToUtf16Little = UnicodeToUnicode<Utf16Big, Utf16Little>;
using Utf16LittleToUtf16Little = UnicodeToUnicode<Utf16Little, Utf16Little>;
using Utf16BigToUtf16Big = UnicodeToUnicode<Utf16Big, Utf16Big>;

}  // namespace xel
