// The file being converted: its directory entry, the path shown on the console, the host paths
// that are really opened, created and renamed, and the flags that its analysis sets.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/file_port.h"  // isBinary, which the kernel reads
#include "platform/file_location.h"
#include "platform/file_services.h"
#include "report/short_string.h"

namespace xel {

struct FileEntry {
    ShortString name;        // the name as it is on disk (cut at 255 bytes for display)
    std::uint8_t attribute = 0;
    std::int64_t size = 0;
    std::string hostPath;    // the path the directory search really found, as shown by /G
    FileLocation location;   // its directory, opened once, and its name there
};

extern std::vector<FileEntry> entryList;  // every match of the current argument

extern ShortString searchPattern;     // the current argument, uppercased
extern ShortString currentDirectory;  // shown directory part of the argument, uppercased
// The name of the temporary file, which goes in the directory of the file it replaces; each
// temporary file adds a suffix of its own (temporaryFileName).
inline constexpr std::string_view temporaryName = temporaryNamePrefix;

extern ShortString tempPath;          // currentDirectory followed by temporaryName
extern ShortString currentPath;       // shown: currentDirectory and the entry's name, at most 79

// What is opened for the current file; no directory for standard input. A file named through a
// symbolic link is its target, and the temporary file goes beside the target, in the same
// directory, under temporaryFileName.
extern FileLocation currentLocation;
extern std::string temporaryFileName;

// The per-file flags, set by the analysis of each file (and by stream mode): isBinary (declared
// with the kernel's file port) and the newline conversion for the file: newlineNone, or the
// newline kind of newlineMode.
extern std::uint8_t newlineConversion;

}  // namespace xel
