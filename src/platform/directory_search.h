// DOS find first / find next over a directory: the entries matching a pattern, sorted by name
// in byte order. "*" matches any run of characters and "?" any one; "*.*" matches every name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"
#include "platform/file_location.h"

namespace xel {

// The attribute bits that the search sets. It lists no directories and sets no hidden, system
// or volume bit.
inline constexpr std::uint8_t attributeReadOnly = 0x01;
inline constexpr std::uint8_t attributeArchive = 0x20;

struct FoundEntry {
    std::string name;       // as it is on disk
    std::string hostPath;   // the path it was found at, for what is shown of it
    FileLocation location;  // what is opened, created and renamed: the directory found, opened
    std::uint8_t attribute = 0;
    std::int64_t size = 0;  // a FIFO, socket or device has the nominal size 1
};

// How a name is folded for the comparison without regard to case: two names match that way
// when their folded forms are equal. The file layer folds as it uppercases arguments.
using CaseFold = std::string (*)(std::string_view name);

// Lists what the search pattern (a host path whose last component may hold wildcards) matches
// with the attribute mask 20h: no directories, no hidden entries (a name beginning with "." is
// hidden when a wildcard matched it, found when it is named exactly). A directory component or
// name matches as typed where anything does, else as folded by fold. A name without wildcards
// is looked up directly; the directory is listed only when nothing of that exact name can be
// listed, and at most once for a pattern with wildcards. Read-only (01h) when the owner write
// bit is clear or the user may not write the file. A name beginning with "XEL.$$$" (a temporary
// file) is never taken by a wildcard. Each directory is opened once, and its entries carry it.
// Returns 2 or 3 (or another DOS error) when nothing matched; then found is empty.
DosError findMatches(const std::string& pattern, CaseFold fold, std::vector<FoundEntry>& found);

// Whether path names an existing entry exactly, as the host sees it (a link counts, dangling or
// not): then it is a real name, as the shell and find hand over, and no DOS pattern.
bool namesExistingEntry(const std::string& path);
// Whether path names a directory that the search would enter: as typed, else by the case rule.
bool findsDirectory(const std::string& path, CaseFold fold);
// Whether path names a symbolic link that the kernel gives up on: a loop, or more links in a row
// than it follows.
bool isLinkLoop(const std::string& path);
// The directory opened for the last exact name, which the next names of the same directory part
// share (as the shell or xargs hand over the files of one directory): it is opened, and looked
// up, once for all of them, and it stays pinned for them as it is for the entries of a listing.
struct SharedDirectory {
    std::string path;
    DirectoryRef directory;
};

// The entry that path names exactly: no wildcard, no case rule. What a directory's search would
// not list (a directory, a dangling link) is not found.
void findExactEntry(const std::string& path, SharedDirectory& shared, std::vector<FoundEntry>& found);

}  // namespace xel
