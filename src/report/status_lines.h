// The per-file status lines (Converting, Converted, Skipped), the code suffix and the display
// modes (runSettings.displayMode). The status line of the file is kept in its FileState.
#pragma once
#include <cstdint>

#include "report/short_string.h"

namespace xel {

struct FileState;  // files/current_file.h: the file whose lines these are

std::uint8_t nameFill(FileState& fileState);
// The file's currentPath as the console shows it (shownOnConsole): no control character of a name reaches
// a terminal.
ShortString shownPath(FileState& fileState);
void printConvertingLine(FileState& fileState);
// The code suffix of the Converting line, for a file of the input code found (binary: copied as
// it is; final: 7-bit text converted all the same).
void showCodeSuffix(FileState& fileState, std::uint8_t inputCode, bool binary, bool final);
void printConvertedLine(FileState& fileState);
void printSkipped(FileState& fileState, std::uint8_t reasonMessage);

}  // namespace xel
