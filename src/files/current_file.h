// The file being converted: its directory entry, the path shown on the console, the host paths
// that are really opened, created and renamed, and the flags that its analysis sets.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/file_port.h"  // isBinary, which the kernel reads
#include "report/short_string.h"

namespace xel {

struct FileEntry {
    ShortString name;        // the name as it is on disk (cut at 255 bytes for display)
    std::uint8_t attribute = 0;
    std::int64_t size = 0;
    std::string hostPath;    // the path the directory search really found
};

extern std::vector<FileEntry> entryList;  // every match of the current argument

extern ShortString searchPattern;     // the current argument, uppercased
extern ShortString currentDirectory;  // shown directory part of the argument, uppercased
// The name of the temporary file, which goes in the directory of the file it replaces.
inline constexpr std::string_view temporaryName = "XEL.$$$";

extern ShortString tempPath;          // currentDirectory followed by temporaryName
extern ShortString currentPath;       // shown: currentDirectory and the entry's name, at most 79

// What is opened for the current file; empty for standard input. A file named through a symbolic
// link is its target, and the temporary file goes beside the target.
extern std::string currentHostPath;
extern std::string tempHostPath;

// The per-file flags, set by the analysis of each file (and by stream mode): isBinary (declared
// with the kernel's file port) and the newline conversion for the file: newlineNone, or the
// newline kind of newlineMode.
extern std::uint8_t newlineConversion;

}  // namespace xel
