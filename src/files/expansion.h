// File arguments: wildcard expansion over directories, and the Shift-JIS aware path split.
#pragma once
#include <string>
#include <string_view>

#include "driver/run_settings.h"
#include "report/short_string.h"

namespace xel {

// Lists the matches of each file argument in turn and hands each match to processFile.
void expandArguments(const FileArgumentList& fileArguments);

// A name as it is compared without regard to case, where nothing matches as typed: uppercased
// as arguments are, ASCII letters only and never the byte after a Shift-JIS lead byte, so
// "\x83e" and "\x83E" stay two characters.
std::string foldedName(std::string_view name);

struct PathParts {
    ShortString directory;  // at most 67 characters, with its final separator
    ShortString name;       // at most 8
    ShortString extension;  // at most 4, the "." included
};

PathParts splitPath(const ShortString& path);

}  // namespace xel
