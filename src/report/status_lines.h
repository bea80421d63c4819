// The per-file status lines (Converting, Converted, Skipped), the code suffix and the display
// modes (runSettings.displayMode). The status line of the file is kept in its FileState.
#pragma once
#include <cstdint>

#include "report/short_string.h"

namespace xel {

std::uint8_t nameFill();
// currentFile.currentPath as the console shows it (shownOnConsole): no control character of a name reaches
// a terminal.
ShortString shownPath();
void printConvertingLine();
void showCodeSuffix(bool final);
void printConvertedLine();
void printSkipped(std::uint8_t reasonMessage);

}  // namespace xel
