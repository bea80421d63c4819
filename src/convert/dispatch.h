// The one entry into code conversion: picks the converter for the input and output codes.
#pragma once

namespace xel {

void dispatchConversion();

}  // namespace xel
