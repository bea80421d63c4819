#include "platform/directory_search.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file_location.h"
#include "platform/file_services.h"

namespace xel {

namespace {

// "*" any run of bytes, "?" any one byte; the rest byte for byte.
bool globMatches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// As DOS matches: a pattern ending in ".*" also takes a name without any extension, so "*.*"
// matches every name and "MEMO.*" matches MEMO.
bool nameMatches(std::string_view pattern, std::string_view name) {
    if (globMatches(pattern, name)) return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos) {
        return globMatches(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

bool hasWildcard(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

std::string joinPath(const std::string& directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    std::string joined = directory;
    if (joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

// Lists an open directory, through a descriptor of its own so that the directory stays open for
// the entries found in it. Null when it cannot be read.
DIR* listingOf(const DirectoryRef& directory) {
    const int fd = openat(directoryDescriptor(directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* listing = fdopendir(fd);
    if (listing == nullptr) close(fd);
    return listing;
}

// The directory that a component names within current: as typed when that is a directory, else
// the first directory in byte order whose folded name is the component's. found is its name on
// disk, as long as the component (folding keeps the length).
bool openComponent(DirectoryRef& current, std::string_view component, CaseFold fold, std::string& found) {
    DirectoryRef next;
    if (openDirectory(current, std::string(component), next) == noError) {
        current = std::move(next);
        found = std::string(component);
        return true;
    }
    if (component == "." || component == "..") return false;
    DIR* listing = listingOf(current);
    if (listing == nullptr) return false;
    const std::string folded = fold(component);
    std::string best;
    bool any = false;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name.size() != component.size() || fold(name) != folded) continue;
        if (any && name >= best) continue;
        struct stat status {};
        if (fstatat(dirfd(listing), entry->d_name, &status, 0) != 0 || !S_ISDIR(status.st_mode)) {
            continue;
        }
        best = name;
        any = true;
    }
    closedir(listing);
    if (!any || openDirectory(current, best, next) != noError) return false;
    current = std::move(next);
    found = std::move(best);
    return true;
}

// Opens the directory that typed names: as typed where it is one, else component by component by
// the case rule, each relative to the one before. shown is the path found, for display: typed,
// each component as it is on disk, so it is as long as typed and its separators stand where
// typed has them.
bool openTypedDirectory(std::string_view typed, CaseFold fold, DirectoryRef& directory, std::string& shown) {
    shown = std::string(typed);
    if (openDirectory(nullptr, shown, directory) == noError) return true;
    const bool absolute = !typed.empty() && typed.front() == '/';
    std::size_t start = absolute ? 1 : 0;
    if (openDirectory(nullptr, absolute ? "/" : ".", directory) != noError) return false;
    std::string found;
    while (start < typed.size()) {
        std::size_t end = typed.find('/', start);
        if (end == std::string_view::npos) end = typed.size();
        const std::string_view component = typed.substr(start, end - start);
        if (!component.empty()) {
            if (!openComponent(directory, component, fold, found)) return false;
            shown.replace(start, component.size(), found);
        }
        start = end + 1;
    }
    return true;
}

struct Candidate {
    std::string name;
    struct stat status;
};

// What is listed of an entry: stat follows a link, so a link to a file lists as that file; a
// dangling link, a directory or a link to one is not listed.
bool isListed(int directoryHandle, const char* name, struct stat& status) {
    return fstatat(directoryHandle, name, &status, 0) == 0 && !S_ISDIR(status.st_mode);
}

// Lists the directory once. Entries that match the pattern as typed are taken; only while none
// of those has turned up, entries that match it as folded are gathered too.
DosError listDirectory(const DirectoryRef& directory, std::string_view namePattern, CaseFold fold,
                       std::vector<Candidate>& candidates) {
    DIR* listing = listingOf(directory);
    if (listing == nullptr) {
        const int failure = errno;
        return (failure == ENOENT || failure == ENOTDIR) ? errorPathNotFound : dosErrorFromErrno(failure);
    }
    // Hidden, as DOS hides them from this search: a dot name that a wildcard reached, unless
    // the pattern itself starts with the dot.
    const bool wildcard = hasWildcard(namePattern);
    const bool dotNamesHidden = wildcard && !namePattern.starts_with('.');
    const std::string foldedPattern = fold(namePattern);
    bool anyExact = false;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (dotNamesHidden && name.front() == '.') continue;
        // Another run's temporary file, perhaps still being written.
        if (wildcard && isTemporaryName(name)) continue;
        const bool exact = nameMatches(namePattern, name);
        if (!exact && (anyExact || !nameMatches(foldedPattern, fold(name)))) continue;
        Candidate candidate{std::string(name), {}};
        if (!isListed(dirfd(listing), entry->d_name, candidate.status)) continue;
        if (exact && !anyExact) {
            candidates.clear();  // all of them matched only as folded
            anyExact = true;
        }
        candidates.push_back(std::move(candidate));
    }
    closedir(listing);
    return noError;
}

std::uint8_t attributeOf(const FileLocation& location, const struct stat& status) {
    std::uint8_t attribute = attributeArchive;
    if ((status.st_mode & S_IWUSR) == 0 ||
        faccessat(directoryDescriptor(location.directory), location.name.c_str(), W_OK, AT_EACCESS) != 0) {
        attribute |= attributeReadOnly;
    }
    return attribute;
}

FoundEntry foundEntry(std::string name, std::string hostPath, const DirectoryRef& directory,
                      const struct stat& status) {
    FoundEntry entry;
    entry.location.directory = directory;
    entry.location.name = name;
    entry.attribute = attributeOf(entry.location, status);
    // A FIFO, socket or device gets a nominal size so that it reaches the check before the open,
    // which reports it as not a file.
    entry.size = S_ISREG(status.st_mode) ? status.st_size : 1;
    entry.name = std::move(name);
    entry.hostPath = std::move(hostPath);
    return entry;
}

// The entry name in directory when it can be listed.
bool lookUp(const DirectoryRef& directory, const std::string& shownDirectory, std::string_view name,
            std::vector<FoundEntry>& found) {
    if (name.empty()) return false;
    const std::string entryName(name);
    struct stat status {};
    if (fstatat(directoryDescriptor(directory), entryName.c_str(), &status, 0) != 0 || S_ISDIR(status.st_mode)) {
        return false;
    }
    found.push_back(foundEntry(entryName, joinPath(shownDirectory, name), directory, status));
    return true;
}

struct PatternParts {
    std::string_view directory;
    std::string_view name;
};

PatternParts splitPattern(std::string_view pattern) {
    const std::size_t lastSlash = pattern.rfind('/');
    if (lastSlash == std::string_view::npos) return {{}, pattern};
    return {pattern.substr(0, lastSlash == 0 ? 1 : lastSlash), pattern.substr(lastSlash + 1)};
}

}  // namespace

DosError findMatches(const std::string& pattern, CaseFold fold, std::vector<FoundEntry>& found) {
    found.clear();
    const PatternParts parts = splitPattern(pattern);

    // The directory is opened once, as typed where it can be, else by the case rule. A name
    // without wildcards is looked up in it by name; only where nothing of that exact name can be
    // listed is the directory read.
    DirectoryRef directory;
    std::string shownDirectory;
    if (!openTypedDirectory(parts.directory, fold, directory, shownDirectory)) return errorPathNotFound;
    const bool named = !hasWildcard(parts.name);
    if (named && lookUp(directory, shownDirectory, parts.name, found)) return noError;

    std::vector<Candidate> candidates;
    const DosError listed = listDirectory(directory, parts.name, fold, candidates);
    if (listed != noError) return listed;
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
    found.reserve(candidates.size());
    for (Candidate& candidate : candidates) {
        std::string hostPath = joinPath(shownDirectory, candidate.name);
        found.push_back(foundEntry(std::move(candidate.name), std::move(hostPath), directory, candidate.status));
    }
    return found.empty() ? errorFileNotFound : noError;
}

bool namesExistingEntry(const std::string& path) {
    struct stat status {};
    return fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool findsDirectory(const std::string& path, CaseFold fold) {
    DirectoryRef directory;
    std::string shown;
    return openTypedDirectory(path, fold, directory, shown);
}

bool isLinkLoop(const std::string& path) {
    struct stat status {};
    return fstatat(AT_FDCWD, path.c_str(), &status, 0) != 0 && errno == ELOOP;
}

void findExactEntry(const std::string& path, SharedDirectory& shared, std::vector<FoundEntry>& found) {
    found.clear();
    const PatternParts parts = splitPattern(path);
    if (shared.directory == nullptr || shared.path != parts.directory) {
        shared.directory = nullptr;
        shared.path = std::string(parts.directory);
        if (openDirectory(nullptr, shared.path, shared.directory) != noError) return;
    }
    lookUp(shared.directory, shared.path, parts.name, found);
}

}  // namespace xel
