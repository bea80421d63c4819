// The one entry into code conversion: picks the converter for the input and output codes, runs
// it over the blocks of the file and sets its unconvertibleFound from why it stopped.
#pragma once
#include "convert/conversion_state.h"
#include "convert/pair_table.h"

namespace xel {

struct FileConversion;  // file_conversion.h

ConversionStop dispatchConversion(FileConversion& file);

// The converter of the file, in both forms, for every road that converts it: the copy for binary
// input and for a text already in the target code's form (inputHasTargetMark), otherwise its
// pair's entry of the pair table.
PairConverter fileConverter(const FileConversion& file);

// Whether the input of the conversion is already in the target code's form: UTF-16 in the same
// byte order with its byte order mark, and under /WB UTF-8 with its mark. A text without the mark
// is converted, the mark added. Looks at the start of the input in the pool; a later piece of
// stream mode is in the middle of a text that has already been given its start.
bool inputHasTargetMark(const FileConversion& file);

}  // namespace xel
