// EUC and UTF-16 into each other, in either byte order: the steps of euc_utf8.h over the UTF-16
// form of unicode_forms.h (the same tables, the same unconvertible sequences).
#pragma once
#include "convert/euc_utf8.h"
#include "convert/unicode_forms.h"

namespace xel {

using EucToUtf16Little = EucToUnicode<Utf16Little>;
using EucToUtf16Big = EucToUnicode<Utf16Big>;
using Utf16LittleToEuc = UnicodeToEuc<Utf16Little>;
using Utf16BigToEuc = UnicodeToEuc<Utf16Big>;

}  // namespace xel
