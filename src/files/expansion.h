// File arguments: wildcard expansion over directories, and the Shift-JIS aware path split.
#pragma once
#include "report/short_string.h"

namespace xel {

void expandArguments();

struct PathParts {
    ShortString directory;  // at most 67 characters, with its final separator
    ShortString name;       // at most 8
    ShortString extension;  // at most 4, the "." included
};

PathParts splitPath(const ShortString& path);

}  // namespace xel
