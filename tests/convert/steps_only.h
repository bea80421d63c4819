// The converters run by their character steps alone, over the blocks: the definition that the
// fast loops are held to. Only tests instantiate this path; the program runs the converters of
// convert/converters.h, which take their fast loops.
#pragma once
#include "convert/conversion_state.h"
#include "convert/euc_jis.h"
#include "convert/euc_utf8.h"
#include "convert/jis_reader.h"
#include "convert/jis_utf8.h"
#include "convert/sjis_euc.h"
#include "convert/sjis_jis.h"
#include "convert/euc_utf16.h"
#include "convert/jis_utf16.h"
#include "convert/sjis_utf16.h"
#include "convert/sjis_utf8.h"
#include "convert/stretch.h"
#include "convert/utf16_utf16.h"
#include "convert/utf8_utf16.h"

namespace xel::testing {

template <class Definition>
ConversionStop byStep(FileConversion& file) {
    return convertOverBlocks<Definition, ConverterPath::stepsOnlyForTests>(file,
                                                                           startConversion(conversionSettingsOf(file)));
}

}  // namespace xel::testing
