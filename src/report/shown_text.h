// Names and typed words as the console shows them. A terminal acts on the control characters in
// what it is sent, so a file name or a rejected option word could retitle or clear it; on a
// terminal those characters show as "?", while a log keeps every byte.
#pragma once
#include "report/short_string.h"

namespace xel {

// Each control byte (00h-1Fh, 7Fh) and each C1 control in UTF-8 form (C2 80h to C2 9Fh, one
// character) becomes one "?". A Shift-JIS second byte is never below 40h, so the bytes of a
// double-byte character are never taken for the single-byte controls; C2 80h-9Fh is masked
// wherever it stands, since a UTF-8 terminal reads it as a control whatever code the name is in.
ShortString withControlsMasked(const ShortString& text);

// The text masked when standard error is a terminal and the display mode in force is not results
// only, the log mode, which keeps the bytes also on a terminal.
ShortString shownOnConsole(const ShortString& text);

}  // namespace xel
