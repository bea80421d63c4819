// One file from its directory entry to its end state: skipped with a reason, or converted.
#pragma once
#include <cstdint>

namespace xel {

enum Verdict : std::uint8_t {
    convert = 0,
    noKanjiCode = 1,
    binaryFile = 2,
    alreadySjis = 4,
    alreadyEuc = 5,
    alreadyJis = 9,
    cannotIdentify = 10,
    nothingNeeded = 11,
    alreadyUtf8 = 12,
    alreadyUtf16Little = 13,
    alreadyUtf16Big = 14,
};

inline constexpr int standardInputEntry = 0;

// entry: 1 to the number of listed entries, or standardInputEntry for standard input.
void processFile(int entry);
struct FileConversion;  // convert/file_conversion.h
struct FileState;       // files/current_file.h

Verdict analyseFile(FileState& fileState, FileConversion& file);
// The newline conversion of the current file from the first newline of its first block
// (the FileState's firstNewline), the file's isBinary already set.
std::uint8_t chooseNewlineConversion(FileState& fileState, const FileConversion& file);

}  // namespace xel
