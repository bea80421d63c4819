#include "platform/directory_search.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace xel {

namespace {

constexpr DosError fileNotFound = 2;
constexpr DosError pathNotFound = 3;

char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool sameCharacter(char a, char b, bool ignoreCase) {
    return ignoreCase ? foldCase(a) == foldCase(b) : a == b;
}

bool equalNames(std::string_view a, std::string_view b, bool ignoreCase) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameCharacter(a[i], b[i], ignoreCase)) return false;
    }
    return true;
}

// "*" any run of bytes, "?" any one byte; the rest byte for byte.
bool globMatches(std::string_view pattern, std::string_view name, bool ignoreCase) {
    std::size_t p = 0, n = 0;
    std::size_t starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || sameCharacter(pattern[p], name[n], ignoreCase))) {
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
bool nameMatches(std::string_view pattern, std::string_view name, bool ignoreCase) {
    if (globMatches(pattern, name, ignoreCase)) return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos) {
        return globMatches(pattern.substr(0, pattern.size() - 2), name, ignoreCase);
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
// directory in byte order whose name differs from it only in ASCII case.
bool resolveComponent(std::string& resolved, std::string_view component) {
    if (component == "." || component == ".." || isDirectory(joinPath(resolved, component))) {
        resolved = joinPath(resolved, component);
        return true;
    }
    DIR* listing = opendir(resolved.empty() ? "." : resolved.c_str());
    if (listing == nullptr) return false;
    std::string best;
    bool found = false;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (!equalNames(name, component, true)) continue;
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

bool resolveDirectory(std::string_view typed, std::string& resolved) {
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
        if (!component.empty() && !resolveComponent(resolved, component)) return false;
        start = end + 1;
    }
    return true;
}

struct Candidate {
    std::string name;
    bool exact;
    struct stat status;
};

std::uint8_t attributeOf(int directoryHandle, const std::string& name, const struct stat& status) {
    std::uint8_t attribute = attributeArchive;
    if ((status.st_mode & S_IWUSR) == 0 ||
        faccessat(directoryHandle, name.c_str(), W_OK, AT_EACCESS) != 0) {
        attribute |= attributeReadOnly;
    }
    return attribute;
}

}  // namespace

DosError findMatches(const std::string& pattern, std::vector<FoundEntry>& found) {
    found.clear();
    const std::size_t lastSlash = pattern.rfind('/');
    std::string_view typedDirectory;
    std::string_view namePattern = pattern;
    if (lastSlash != std::string::npos) {
        typedDirectory = std::string_view(pattern).substr(0, lastSlash == 0 ? 1 : lastSlash);
        namePattern = std::string_view(pattern).substr(lastSlash + 1);
    }

    std::string directory;
    if (!resolveDirectory(typedDirectory, directory)) return pathNotFound;
    DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) {
        const int failure = errno;
        return (failure == ENOENT || failure == ENOTDIR) ? pathNotFound
                                                         : dosErrorFromErrno(failure);
    }

    // Hidden, as DOS hides them from this search: a dot name that a wildcard reached, unless
    // the pattern itself starts with the dot.
    const bool dotNamesHidden = hasWildcard(namePattern) && !namePattern.starts_with('.');
    std::vector<Candidate> candidates;
    bool anyExact = false;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (!nameMatches(namePattern, name, true)) continue;
        if (dotNamesHidden && name.front() == '.') continue;
        Candidate candidate{std::string(name), nameMatches(namePattern, name, false), {}};
        // stat follows a link: a link to a file lists as that file; a dangling link or a link
        // to a directory is not listed.
        if (fstatat(dirfd(listing), entry->d_name, &candidate.status, 0) != 0) continue;
        if (S_ISDIR(candidate.status.st_mode)) continue;
        anyExact = anyExact || candidate.exact;
        candidates.push_back(std::move(candidate));
    }

    if (anyExact) {
        std::erase_if(candidates, [](const Candidate& candidate) { return !candidate.exact; });
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
    found.reserve(candidates.size());
    for (const Candidate& candidate : candidates) {
        FoundEntry entry;
        entry.name = candidate.name;
        entry.hostPath = joinPath(directory, candidate.name);
        entry.attribute = attributeOf(dirfd(listing), candidate.name, candidate.status);
        // A FIFO, socket or device gets a nominal size so that it reaches the open, which
        // reports it as not a file.
        entry.size = S_ISREG(candidate.status.st_mode) ? candidate.status.st_size : 1;
        found.push_back(std::move(entry));
    }
    closedir(listing);
    return found.empty() ? fileNotFound : noError;
}

}  // namespace xel
