// The converters between the three Kanji codes. Each converts the whole input under the block
// cursors in one pass, leaves outputRoomLeft (and, on a failed write, outputStopped) in the file
// plan, and treats malformed input as text, never as an error. dispatchConversion picks one.
#pragma once

namespace xel {

void sjisToEuc();
void eucToSjis();

// The same two by their character steps alone, without the fast kernels: the definition that
// the kernels are held to.
void sjisToEucByStep();
void eucToSjisByStep();

void sjisToJis();
void eucToJis();

void jisToSjis();
void jisToEuc();
void jisToJis();

}  // namespace xel
