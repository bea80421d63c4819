// A text converted as its pieces arrive, for standard input that is read as it comes (a
// terminal, a pipe): the converter's state carried from piece to piece (a JIS shift, an open
// kanji run, a character or escape sequence cut by the end of a piece) exactly as one pass over
// the whole text carries it, and each piece's output written through block 0 and writeBlock
// once the piece is converted.
#pragma once
#include <cstdint>

#include "convert/conversion_state.h"
#include "convert/pair_table.h"

namespace xel {

struct FileConversion;  // convert/file_conversion.h

struct StreamConversion {
    explicit StreamConversion(FileConversion& text) : file(text) {}

    FileConversion& file;               // the text's: its code, its pool and its port
    SpanConverter converter = nullptr;  // none: the pieces are copied as they are
    ConversionState state;
    std::uint32_t outputFill = 0;     // converted bytes in block 0 not yet written
    bool dropsCtrlZ = false;          // /Z: one ^Z that ends the whole output is left out
    std::uint8_t ctrlZHeld = 0;       // the bytes of a ^Z (a unit of UTF-16) that ended what was
    std::uint8_t ctrlZBytes[2] = {};  // handed out, written once more follows
    bool oddByteHeld = false;         // copied UTF-16 output: the first byte of a unit cut by a read
    std::uint8_t oddByte = 0;
    bool outputStopped = false;  // the reader of standard output has gone
};

// Picks the conversion for the file's input and output codes from now on (a copy for binary
// input, an undetermined or unidentified code, and the pairs that are copied), from the state at
// the start of a text. atTextStart: nothing of the text has gone out yet, so a byte order mark
// of UTF-8 input is still to be stepped over. Whatever went out before is written already.
void startStreamConversion(StreamConversion& conversion, bool atTextStart);
// Converts one piece and writes its output. False once the output has stopped. At a sequence
// that cannot be converted, what came before it is written and the run ends with error 107.
bool convertPiece(StreamConversion& conversion, const std::uint8_t* piece, std::uint32_t count);
// Writes one piece as it is, whatever the conversion: text that every conversion writes so.
bool copyPiece(StreamConversion& conversion, const std::uint8_t* piece, std::uint32_t count);
// The end of the text: closes what is still open (a JIS run) and writes the rest.
void finishStream(StreamConversion& conversion);

}  // namespace xel
