// The converter of every pair of codes, both its forms in one entry: the one place a converter
// is registered. dispatchConversion runs the form over the blocks; the parallel road and
// standard input read as it comes run the form over a span. A pair missing here is copied on
// every road alike.
#pragma once
#include <cstdint>
#include <cstddef>

#include "convert/converters.h"

namespace xel {

struct FileConversion;  // file_conversion.h

using BlockConverter = ConversionStop (*)(FileConversion&);
using SpanConverter = SpanResult (*)(InputSpan, OutputSpan, ConversionState&, bool);

// One converter in its two forms. The copy has no span form: a caller that converts over spans
// copies the bytes itself.
struct PairConverter {
    BlockConverter overBlocks = copyThrough;
    SpanConverter overSpan = nullptr;
};

struct PairEntry {
    std::uint8_t inputCode;
    std::uint8_t outputCode;
    PairConverter converter;
};

// Every pair that is converted, entry 0 to pairCount() - 1. UTF-8 into UTF-8 and UTF-16 into the
// same byte order are the converters of a text that lacks the byte order mark the output takes;
// one that has it is copied (fileConverter, dispatch.h).
std::size_t pairCount();
PairEntry pairEntry(std::size_t index);

// The entry of the pair, or the copy.
PairConverter converterForPair(std::uint8_t inputCode, std::uint8_t outputCode);

}  // namespace xel
