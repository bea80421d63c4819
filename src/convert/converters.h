// The converters between the Kanji codes. Each converts the whole input under the block cursors
// in one pass and leaves outputRoomLeft (and, on a failed write, outputStopped) in the file plan.
// Between the three legacy codes malformed input is text, never an error. dispatchConversion
// picks one.
#pragma once

namespace xel {

// Set by a conversion to or from UTF-8 that met a sequence it cannot convert (and was not told
// to replace it): the conversion stopped there, with the output holding exactly the conversion
// of the input before that sequence, and the input perhaps not read to its end. Cleared by
// every dispatchConversion.
extern bool unconvertibleFound;
// The input handed to the next conversion begins at the start of the text, where a byte order
// mark of UTF-8 input is left out. Stream mode clears it once a piece has been converted: a
// later piece starts in the middle of the text.
extern bool atStartOfText;

// The pass-through copy: binary files and every pair of codes that needs no code conversion.
void copyThrough();

void sjisToEuc();
void eucToSjis();

void sjisToJis();
void eucToJis();

void jisToSjis();
void jisToEuc();
void jisToJis();

// To and from UTF-8, by the WHATWG Encoding Standard's tables. utf8ToUtf8 is the copy that
// newline conversion rides on: every byte is kept, a byte order mark included.
void sjisToUtf8();
void eucToUtf8();
void jisToUtf8();
void utf8ToSjis();
void utf8ToEuc();
void utf8ToJis();
void utf8ToUtf8();

}  // namespace xel
