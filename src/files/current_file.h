// The file being converted: its directory entry, the path shown on the console, the host paths
// that are really opened, created and renamed, and the flags that its analysis sets.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_location.h"
#include "platform/file_services.h"
#include "report/short_string.h"

namespace xel {

struct FileEntry {
    ShortString name;  // the name as it is on disk (cut at 255 bytes for display)
    std::uint8_t attribute = 0;
    std::int64_t size = 0;
    std::string hostPath;   // the path the directory search really found, as shown by /G
    FileLocation location;  // its directory, opened once, and its name there
};

// The matches of one argument, listed by the expansion and handed to processFile one by one.
struct ArgumentMatches {
    std::vector<FileEntry> entries;
    // The directory part shown before each match's name: each component as the search found it
    // on disk, the separators as typed.
    ShortString shownDirectory;
};

// Where the output of the current file goes. A dry run's output is a sink: nothing is opened or
// written, and it stands for the temporary file or the input, as the real run would write.
enum class OutputKind : std::uint8_t {
    none,
    ontoStandardOutput,
    temporaryFile,
    inPlace,
    sinkForStandardOutput,
    sinkForTemporaryFile,
    sinkInPlace,
};

// The per-file state of the file layer and of the status lines: everything that lives for one
// file (or one run of stream mode) and is started afresh by startFile. What the kernel keeps of
// the file (its plan, detection carry, cursors, code and flags) is the FileConversion made for
// the file beside it.
struct FileState {
    ShortString currentPath;  // shown: the argument's shown directory and the entry's name, at most 79
    // The length of that directory part: the name column of the status lines starts after it.
    std::uint8_t shownDirectoryLength = 0;
    // What is opened for the file; no directory for standard input. A file named through a
    // symbolic link is its target, and the temporary file goes beside the target, in the same
    // directory, under temporaryFileName.
    FileLocation currentLocation;
    std::string temporaryFileName;
    // Set by the analysis of the file (and by stream mode): newlineNone, or the newline kind of
    // newlineMode.
    std::uint8_t newlineConversion = 0;
    // The first newline of the file's first block (newlineNone when it holds none, or the
    // newline kind), taken as the block is read, binary or not: the newline test and the dry
    // run's line read it.
    std::uint8_t firstNewline = 0;

    // The input: open for reading while it is read; once read, it stays open in readInput, and
    // locked, until its file is done: while it is open its inode cannot pass to another file, so
    // device and inode tell for sure whether a name still holds the file that was read. The
    // temporary file takes its attributes from it.
    Handle inputFile = -1;
    Handle readInput = -1;
    FileIdentity inputIdentity;
    FileTimestamp savedTimestamp;

    // The output: standard output, the temporary file or the input itself.
    Handle outputFile = -1;
    OutputKind outputKind = OutputKind::none;
    // The temporary file, from its creation until it has replaced the input.
    Handle temporaryFile = -1;
    // Of a rewrite in place: the whole original text is at hand, to be written back after a
    // failed write or cut: the blocks the output has not reached in the pool, the ones it
    // overwrote in savedOriginal, read again from the file before the first write.
    bool originalInBlocks = false;
    std::vector<std::uint8_t> savedOriginal;
    // The input is a mount of its own (a bind mount): no rename can replace it, so it is
    // rewritten in place or not at all.
    bool ownMount = false;
    // Why the output was not written after all, when openOutput, writeAllOutput or replaceInput
    // leave the file as it is: the message of its Skipped line.
    std::uint8_t leftBecause = 0;
    // What a dry run has written into its sink for the temporary file.
    std::int64_t sinkBytes = 0;

    std::uint8_t crCarry = 0;  // CR when the last piece written ended with a CR

    // The status line of the file: the Converting line, its code suffix, and whether no
    // Converting line waits for its result.
    ShortString statusLine;
    ShortString codeSuffix;
    bool statusLineDone = true;
};

// Starts the next file: what the last file left open is closed (runState.inputLeftOpen).
void startFile();

// One file from its start to its end, in the scope of what converts it (processFile, a run of
// stream mode, standard input from a pipe, a name that named nothing): the file's state, made
// afresh once the last file's input is closed, and handed to the file layer and the status lines.
// The kernel's half of the file is the FileConversion made beside it. A file left alone keeps its
// input open, and locked, until the next file starts: when the scope ends the run keeps that
// input (runState.inputLeftOpen), and whether the file's Converting line still waits for its
// result (runState.statusLineOpen, which the error report reads); a temporary file still there,
// of a run that ends early, is removed.
class FileScope {
public:
    FileScope();
    ~FileScope();
    FileScope(const FileScope&) = delete;
    FileScope& operator=(const FileScope&) = delete;

    FileState state;
};

}  // namespace xel
