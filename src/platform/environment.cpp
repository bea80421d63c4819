/*
 * Looks up environment variables and command-line parameters as views into the process's own
 * strings, copying nothing.
 */
#include "platform/environment.h"

#include <cstring>

extern char** environ;

namespace xel {

namespace {

// argv as main was given it, without argv[0].
struct CommandLine {
    int count = 0;
    char** arguments = nullptr;  // the first parameter is arguments[1]
};

CommandLine commandLine;

}  // namespace

std::optional<std::string_view> environmentValue(std::string_view name) {
    if (environ == nullptr) return std::nullopt;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // The size test keeps the index of '=' inside the text; for the name TMP, the entry
        // TMPDIR=/x fails because index 3 holds D.
        if (text.size() > name.size() && text.compare(0, name.size(), name) == 0 && text[name.size()] == '=') {
            return text.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

void recordCommandLine(int argumentCount, char** arguments) {
    commandLine = CommandLine{argumentCount > 0 ? argumentCount - 1 : 0, arguments};
}

int commandLineCount() { return commandLine.count; }

std::string_view commandLineParameter(int position) {
    // Until recordCommandLine has run the count is 0, so the null array is never indexed.
    if (position < 1 || position > commandLine.count) return {};
    return commandLine.arguments[position];
}

}  // namespace xel
