/*
 * Looks up variables by scanning the process environment and hands out command-line parameters
 * from the recorded argument array; both return views into that memory, not copies.
 */
#include "platform/environment.h"

#include <cstring>

extern char** environ;

namespace xel {

namespace {
int parameterCount = 0;
char** parameters = nullptr;
}  // namespace

std::optional<std::string_view> environmentValue(std::string_view name) {
    if (environ == nullptr) return std::nullopt;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // The longer size guarantees that a byte follows the name; requiring = there keeps PATH
        // from matching PATHEXT=x.
        if (text.size() > name.size() && text.compare(0, name.size(), name) == 0 && text[name.size()] == '=') {
            return text.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

void recordCommandLine(int argumentCount, char** arguments) {
    // The program name is not counted: 3 arguments give 2 parameters, and 0 gives 0 rather than
    // -1.
    parameterCount = argumentCount > 0 ? argumentCount - 1 : 0;
    parameters = arguments;
}

int commandLineCount() { return parameterCount; }

std::string_view commandLineParameter(int position) {
    if (position < 1 || position > parameterCount) return {};
    return parameters[position];
}

}  // namespace xel
