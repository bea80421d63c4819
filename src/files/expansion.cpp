#include "files/expansion.h"

#include <string>
#include <string_view>
#include <vector>

#include "detect/byte_classes.h"
#include "driver/options.h"
#include "driver/run_settings.h"
#include "files/current_file.h"
#include "files/dry_run.h"
#include "files/pipeline.h"
#include "platform/directory_search.h"
#include "platform/environment.h"
#include "platform/error_codes.h"
#include "report/messages.h"
#include "report/run_end.h"
#include "report/status_lines.h"

namespace xel {

namespace {

constexpr std::uint8_t directoryLimit = 67;
constexpr std::uint8_t nameLimit = 8;
constexpr std::uint8_t extensionLimit = 4;

// Walks a path as DOS does, stepping over double-byte characters so that a second byte 5Ch is
// not taken for "\". "/" never is a second byte, so a lead byte before it stands alone.
// Calls onSeparator with the position of every separator outside a double-byte character.
template <typename OnSeparator>
void scanSeparators(std::string_view path, OnSeparator onSeparator) {
    std::size_t p = 0;
    while (p < path.size()) {
        const auto b = static_cast<std::uint8_t>(path[p]);
        if (isSjisLead(b)) {
            p += (p + 1 < path.size() && path[p + 1] == '/') ? 1u : 2u;
        } else {
            if (b == '\\' || b == ':' || b == '/') onSeparator(p);
            ++p;
        }
    }
}

bool isDrivePrefix(std::string_view argument) {
    if (argument.size() < 2 || argument[1] != ':') return false;
    const char letter = argument[0];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

// The argument as typed, as the host path to search: a drive prefix "X:" stands for the current
// directory (a POSIX host has no drives), and separator backslashes become "/". Any other ":" is
// an ordinary character of a host name.
std::string hostPatternOf(std::string_view argument) {
    if (isDrivePrefix(argument)) argument.remove_prefix(2);
    std::string host(argument);
    scanSeparators(argument, [&host](std::size_t p) {
        if (host[p] == '\\') host[p] = '/';
    });
    return host;
}

// The directory part shown for the matches of an argument, from the path the search found for
// one of them: each component as it is on disk. Where the found directory lines up with the
// typed one (the case rule keeps lengths), the separators stay as typed, and a drive prefix,
// which names nothing on disk, is shown as DOS shows a drive, in upper case.
std::string shownDirectoryOf(std::string_view argument, std::size_t directoryEnd, const FoundEntry& match) {
    const std::string_view found =
        std::string_view(match.hostPath).substr(0, match.hostPath.size() - match.name.size());
    const std::string_view typed = argument.substr(0, directoryEnd);
    const std::string hostTyped = hostPatternOf(typed);
    if (found.size() != hostTyped.size()) return std::string(found);
    std::string shown(typed);
    const std::size_t offset = typed.size() - hostTyped.size();
    if (offset != 0)
        shown = std::string(upperCaseSjis(makeShortString(typed.substr(0, offset))).view()) + shown.substr(offset);
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (hostTyped[i] != '/') shown[offset + i] = found[i];
    }
    return shown;
}

// The matches of one argument; false when the search found nothing. An argument that names an
// existing entry exactly, as the host sees it, is that entry (the shell and find hand over real
// names): only an argument that names nothing is read as a DOS pattern.
bool searchArgument(std::string_view argument, bool realName, SharedDirectory& shared, std::vector<FoundEntry>& found) {
    found.clear();
    if (realName) {
        findExactEntry(std::string(argument), shared, found);
    } else if (findMatches(hostPatternOf(argument), foldedName, found) != noError) {
        return false;
    }
    return !found.empty();
}

// Lists every match of one argument into matches, with the directory shown for them; false when
// the search found nothing.
bool listMatches(std::string_view argument, bool realName, std::size_t directoryEnd, SharedDirectory& shared,
                 ArgumentMatches& matches) {
    matches.entries.clear();
    std::vector<FoundEntry> found;
    if (!searchArgument(argument, realName, shared, found)) return false;
    matches.shownDirectory = makeShortString(shownDirectoryOf(argument, directoryEnd, found.front()));
    cutString(matches.shownDirectory, directoryLimit);
    matches.entries.reserve(found.size());
    for (FoundEntry& match : found) {
        FileEntry entry;
        entry.name = makeShortString(match.name);
        entry.attribute = match.attribute;
        entry.size = match.size;
        entry.hostPath = std::move(match.hostPath);
        entry.location = std::move(match.location);
        matches.entries.push_back(std::move(entry));
    }
    return true;
}

bool hasWildcard(std::string_view argument) { return argument.find_first_of("*?") != std::string_view::npos; }

// The end of the directory part of an argument: after its last separator as the DOS path split
// sees separators, or, for a real name, after its last "/".
std::size_t directoryEndOf(std::string_view argument, bool realName) {
    if (realName) {
        const std::size_t slash = argument.rfind('/');
        return slash == std::string_view::npos ? 0 : slash + 1;
    }
    std::size_t directoryEnd = 0;
    scanSeparators(argument, [&directoryEnd](std::size_t p) { directoryEnd = p + 1; });
    return directoryEnd;
}

}  // namespace

// No name on disk is longer than 255 bytes; a longer pattern is compared as typed.
std::string foldedName(std::string_view name) {
    if (name.size() > sizeof(ShortString::text)) return std::string(name);
    return std::string(upperCaseSjis(makeShortString(name)).view());
}

PathParts splitPath(const ShortString& path) {
    const std::string_view text = path.view();
    std::size_t mark = 0;
    scanSeparators(text, [&mark](std::size_t p) { mark = p + 1; });

    PathParts parts;
    parts.directory = makeShortString(text.substr(0, mark));
    cutString(parts.directory, directoryLimit);
    const std::string_view rest = text.substr(mark);
    const std::size_t point = rest.find('.');
    parts.name = makeShortString(rest.substr(0, point));
    cutString(parts.name, nameLimit);
    if (point != std::string_view::npos) {
        parts.extension = makeShortString(rest.substr(point));
        cutString(parts.extension, extensionLimit);
    }
    return parts;
}

namespace {

// Whether one of the parameters from index on matches anything; asked only for a name that
// matched nothing before any other parameter did, and then once for the run.
class LaterMatch {
public:
    explicit LaterMatch(const FileArgumentList& fileArguments) : fileArguments_(fileArguments) {}

    bool from(std::size_t index) {
        if (known_) return matches_;
        known_ = true;
        std::vector<FoundEntry> found;
        SharedDirectory shared;
        for (; index < fileArguments_.positions.size() && !matches_; ++index) {
            const std::string_view argument = commandLineParameter(fileArguments_.positions[index]);
            matches_ = searchArgument(argument, namesExistingEntry(std::string(argument)), shared, found);
        }
        return matches_;
    }

private:
    const FileArgumentList& fileArguments_;
    bool known_ = false;
    bool matches_ = false;
};

// A name without a wildcard that named nothing, beside a parameter that matched: a typing mistake
// the user must see. Its line shows it as typed; a link that loops is "Path not found.".
void showNamedNothing(std::string_view argument, bool realName, std::size_t directoryEnd) {
    const std::uint8_t reason = isLinkLoop(realName ? std::string(argument) : hostPatternOf(argument))
                                    ? messagePathNotFound
                                    : messageFileNotFound;
    if (runSettings.dryRun) {
        reportNamedNothing(argument, reason);
        return;
    }
    FileScope scope;
    FileState& fileState = scope.state;
    ShortString directory = makeShortString(argument.substr(0, directoryEnd));
    cutString(directory, directoryLimit);
    fileState.currentPath = directory;
    fileState.shownDirectoryLength = directory.length;
    appendString(fileState.currentPath, makeShortString(argument.substr(directoryEnd)));
    cutString(fileState.currentPath, runSettings.lineWidth);
    printSkipped(fileState, reason);
}

}  // namespace

void expandArguments(const FileArgumentList& fileArguments) {
    bool noneMatched = true;
    bool statusLinesBegun = false;
    LaterMatch laterMatch(fileArguments);
    SharedDirectory shared;   // of the names given one by one
    ArgumentMatches matches;  // of the argument at hand
    const std::vector<int>& positions = fileArguments.positions;
    for (std::size_t index = 0; index < positions.size(); ++index) {
        const std::string_view argument = commandLineParameter(positions[index]);
        // The argument is not cut to a DOS command tail: its directory part is found in the whole
        // of it, and only what is shown is cut.
        const bool realName = namesExistingEntry(std::string(argument));
        const std::size_t directoryEnd = directoryEndOf(argument, realName);

        const bool matched = listMatches(argument, realName, directoryEnd, shared, matches);
        const bool shownAsMissing = !matched && !hasWildcard(argument) && (!noneMatched || laterMatch.from(index + 1));
        if ((matched || shownAsMissing) && !statusLinesBegun) {
            printNewLine();
            statusLinesBegun = true;
        }
        if (shownAsMissing) showNamedNothing(argument, realName, directoryEnd);
        if (!matched) continue;
        noneMatched = false;
        for (const FileEntry& entry : matches.entries) processFile(&entry, matches.shownDirectory);
    }
    if (noneMatched) failWith(errorFileNotFound);
}

}  // namespace xel
