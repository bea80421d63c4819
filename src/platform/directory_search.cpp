#include "platform/directory_search.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos) {
        return globMatches(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

bool hasWildcard(std::string_view pattern) {
    return pattern.find_first_of("*?") != std::string_view::npos;
}

std::string joinPath(const std::string& directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    std::string joined = directory;
    if (joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

bool isDirectory(const std::string& path) {
    struct stat status {};
    return stat(path.empty() ? "." : path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The directory that a component names: as typed when that is a directory, else the first
// directory in byte order whose folded name is the component's.
bool resolveComponent(std::string& resolved, std::string_view component, CaseFold fold) {
    if (component == "." || component == ".." || isDirectory(joinPath(resolved, component))) {
        resolved = joinPath(resolved, component);
        return true;
    }
    DIR* listing = opendir(resolved.empty() ? "." : resolved.c_str());
    if (listing == nullptr) return false;
    const std::string folded = fold(component);
    std::string best;
    bool found = false;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name.size() != component.size() || fold(name) != folded) continue;
        if (found && name >= best) continue;
        struct stat status {};
        if (fstatat(dirfd(listing), entry->d_name, &status, 0) != 0 || !S_ISDIR(status.st_mode)) {
            continue;
        }
        best = name;
        found = true;
    }
    closedir(listing);
    if (found) resolved = joinPath(resolved, best);
    return found;
}

bool resolveDirectory(std::string_view typed, CaseFold fold, std::string& resolved) {
    resolved.clear();
    std::size_t start = 0;
    if (!typed.empty() && typed.front() == '/') {
        resolved = "/";
        start = 1;
    }
    while (start < typed.size()) {
        std::size_t end = typed.find('/', start);
        if (end == std::string_view::npos) end = typed.size();
        const std::string_view component = typed.substr(start, end - start);
        if (!component.empty() && !resolveComponent(resolved, component, fold)) return false;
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
DosError listDirectory(const std::string& directory, std::string_view namePattern, CaseFold fold,
                       std::vector<Candidate>& candidates) {
    DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) {
        const int failure = errno;
        return (failure == ENOENT || failure == ENOTDIR) ? errorPathNotFound
                                                         : dosErrorFromErrno(failure);
    }
    // Hidden, as DOS hides them from this search: a dot name that a wildcard reached, unless
    // the pattern itself starts with the dot.
    const bool dotNamesHidden = hasWildcard(namePattern) && !namePattern.starts_with('.');
    const std::string foldedPattern = fold(namePattern);
    bool anyExact = false;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (dotNamesHidden && name.front() == '.') continue;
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

std::uint8_t attributeOf(const std::string& hostPath, const struct stat& status) {
    std::uint8_t attribute = attributeArchive;
    if ((status.st_mode & S_IWUSR) == 0 ||
        faccessat(AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS) != 0) {
        attribute |= attributeReadOnly;
    }
    return attribute;
}

FoundEntry foundEntry(std::string name, std::string hostPath, const struct stat& status) {
    FoundEntry entry;
    entry.attribute = attributeOf(hostPath, status);
    // A FIFO, socket or device gets a nominal size so that it reaches the open, which reports
    // it as not a file.
    entry.size = S_ISREG(status.st_mode) ? status.st_size : 1;
    entry.name = std::move(name);
    entry.hostPath = std::move(hostPath);
    return entry;
}

// The entry at path when it can be listed, found under the given name.
bool lookUp(const std::string& path, std::string_view name, std::vector<FoundEntry>& found) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return false;
    found.push_back(foundEntry(std::string(name), path, status));
    return true;
}

}  // namespace

DosError findMatches(const std::string& pattern, CaseFold fold, std::vector<FoundEntry>& found) {
    found.clear();
    const std::size_t lastSlash = pattern.rfind('/');
    std::string_view typedDirectory;
    std::string_view namePattern = pattern;
    if (lastSlash != std::string::npos) {
        typedDirectory = std::string_view(pattern).substr(0, lastSlash == 0 ? 1 : lastSlash);
        namePattern = std::string_view(pattern).substr(lastSlash + 1);
    }

    // A name without wildcards is looked up as typed, directories and all; where nothing of that
    // name can be listed, again in the directory that the case rule finds; and only then is that
    // directory read.
    const bool named = !hasWildcard(namePattern);
    if (named && lookUp(pattern, namePattern, found)) return noError;
    std::string directory;
    if (!resolveDirectory(typedDirectory, fold, directory)) return errorPathNotFound;
    if (named && lookUp(joinPath(directory, namePattern), namePattern, found)) return noError;

    std::vector<Candidate> candidates;
    const DosError listed = listDirectory(directory, namePattern, fold, candidates);
    if (listed != noError) return listed;
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
    found.reserve(candidates.size());
    for (Candidate& candidate : candidates) {
        std::string hostPath = joinPath(directory, candidate.name);
        found.push_back(foundEntry(std::move(candidate.name), std::move(hostPath), candidate.status));
    }
    return found.empty() ? errorFileNotFound : noError;
}

}  // namespace xel
