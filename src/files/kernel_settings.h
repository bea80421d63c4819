// The kernel's settings of a file (convert/file_conversion.h), made from the run's.
#pragma once
#include "convert/file_conversion.h"

namespace xel {

// What the kernel and the detector take of the run's settings, for the FileConversion of a file.
KernelSettings kernelSettingsOfRun();

}  // namespace xel
