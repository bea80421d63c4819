#include "files/current_file.h"

namespace xel {

std::vector<FileEntry> entryList;

ShortString searchPattern;
ShortString currentDirectory;
ShortString tempPath;
ShortString currentPath;

FileLocation currentLocation;
std::string temporaryFileName;

bool isBinary = false;
std::uint8_t newlineConversion = 0;

}  // namespace xel
