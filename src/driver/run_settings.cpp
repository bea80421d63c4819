#include "driver/run_settings.h"

namespace xel {

RunSettings runSettings;
FileArgumentList fileArguments;
ShortString currentArgument;

}  // namespace xel
