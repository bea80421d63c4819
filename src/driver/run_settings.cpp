/*
 * Gives the run-wide records their storage and their values before parsing.
 */
#include "driver/run_settings.h"

namespace xel {

RunSettings runSettings;
FileArgumentList fileArguments;
ShortString currentArgument;
std::uint8_t breakStateAtStart = 0;

}  // namespace xel
