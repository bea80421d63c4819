// Where a file is: its directory, opened once when the file is found, and its name in it. Every
// later step on the file (open, create beside it, check its name, rename, remove, flush) works
// relative to that descriptor, so a directory of the path swapped for a link during the run
// changes nothing: no path string is looked up again.
#pragma once
#include <memory>
#include <string>

#include "platform/error_codes.h"

namespace xel {

// An open directory, closed when the last location that shares it goes.
class OpenDirectory {
public:
    explicit OpenDirectory(int descriptor) : descriptor_(descriptor) {}
    ~OpenDirectory();
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;
    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

using DirectoryRef = std::shared_ptr<const OpenDirectory>;

struct FileLocation {
    DirectoryRef directory;  // null for standard input
    std::string name;        // one component, never holding "/"
};

// Opens the directory at path relative to the directory base (the working directory when base is
// null), following links as the path itself says. A directory that may be searched but not read
// is opened for lookups only (its listing and its flush are then refused).
DosError openDirectory(const DirectoryRef& base, const std::string& path, DirectoryRef& directory);

// The location of a host path: its directory part opened, the last component as its name. For
// callers that hold a plain path (the tests, standard locations); the run finds its files by the
// directory search.
DosError locatePath(const std::string& path, FileLocation& location);

// The descriptor to pass to the *at calls for a directory.
int directoryDescriptor(const DirectoryRef& directory);

}  // namespace xel
