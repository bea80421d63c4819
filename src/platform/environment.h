// The process environment and the command-line parameters.
#pragma once
#include <optional>
#include <string_view>

namespace xel {

// The value of the variable with exactly this name, if it is set.
std::optional<std::string_view> environmentValue(std::string_view name);

// The command-line parameters: argv[1..]. Recorded once by the main sequence.
void recordCommandLine(int argumentCount, char** arguments);
int commandLineCount();                               // P, the number of parameters
std::string_view commandLineParameter(int position);  // 1 for the first parameter

}  // namespace xel
