// The one entry into code conversion: picks the converter for the input and output codes, runs
// it over the blocks and sets unconvertibleFound from why it stopped.
#pragma once
#include "convert/conversion_state.h"

namespace xel {

ConversionStop dispatchConversion();

}  // namespace xel
