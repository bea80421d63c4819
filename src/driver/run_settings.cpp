#include "driver/run_settings.h"

namespace xel {

RunSettings SettingsRecord::decided;

}  // namespace xel
