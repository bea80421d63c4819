// One file from its directory entry to its end state: skipped with a reason, or converted.
#pragma once
#include <cstdint>

#include "report/short_string.h"

namespace xel {

struct FileEntry;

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

// Standard input has no directory entry.
inline constexpr const FileEntry* standardInputEntry = nullptr;

// entry: one of the matches of an argument, shown after shownDirectory; or standardInputEntry.
void processFile(const FileEntry* entry, const ShortString& shownDirectory);
struct FileConversion;  // convert/file_conversion.h
struct FileState;       // files/current_file.h

Verdict analyseFile(FileState& fileState, FileConversion& file);
// The newline conversion of the current file from the first newline of its first block
// (the FileState's firstNewline), the file's isBinary already set.
std::uint8_t chooseNewlineConversion(FileState& fileState, const FileConversion& file);

}  // namespace xel
