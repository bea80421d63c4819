#include "driver/run_settings.h"

namespace xel {

RunSettings runSettings;

}  // namespace xel
