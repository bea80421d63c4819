// The test seam of the run's settings. In the program only the option parser writes the record
// that runSettings shows; a test sets it here, as the options would have, before it runs the
// code under test.
#pragma once
#include "driver/run_settings.h"

namespace xel {

RunSettings& settingsForTests();

}  // namespace xel
