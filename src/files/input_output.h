// Input and output files of one conversion: the input opened by name or standard input, the
// output on standard output, a temporary file of its own beside the input, or the input itself.
// Implements the reading half of the host's file port (files/host_files.h).
#pragma once
#include <cstdint>

#include <cstdint>
#include "platform/file_services.h"
#include "platform/handles.h"

namespace xel {

struct FileConversion;  // convert/file_conversion.h
struct FileState;       // files/current_file.h

// What the converted text of a file held in memory will take, asked only of a rewrite in place.
using ConvertedLength = std::int64_t (*)(FileState& fileState, const FileConversion& file);

enum class InputOpened : std::uint8_t {
    opened,
    notAFile,  // a directory entry that is not a regular file: nothing was opened
    inUse,     // another process holds a lock on it that refuses this run's
    // Since the listing, the entry has gone or become a dangling link (notFound), or a loop or a
    // chain of more links than the kernel follows (pathNotFound): nothing was opened.
    notFound,
    pathNotFound,
};

// Opens the current input for reading and locks it for its whole conversion: exclusively for a
// run that rewrites it, shared for one that only reads it to standard output. A dry run takes no
// lock and predicts inUse from the locks others hold.
InputOpened openInput(FileState& fileState, FileConversion& file);
// Which file the input is (device and inode among the rest), once openInput has opened it.
// Moves the input back to its start, for a conversion after a detection that read on past the
// first chunk.
void rewindInput(FileState& fileState);
const FileIdentity& inputFileIdentity(FileState& fileState);
// No more of the input is read: it stays open (and locked) in readInput until releaseInput.
void closeInput(FileState& fileState);
// Creates the output of a file converted in memory: standard output, the temporary file (/T), or
// the input itself, rewritten in place once room for its whole converted text is reserved.
// convertedLength gives that length and is asked only then; where the file system cannot promise
// the room, the output is the temporary file after all. A rewrite in place keeps the whole
// original in the pool until the cut (what the output overwrote there read again from the file
// before the first write); where the pool has no room for that beside the converted text, the
// output is the temporary file too. False, with nothing opened, when the input has changed since
// it was read: it is left as it is now. (openOutput, for a file that streams, never rewrites the
// input in place.) A dry run opens nothing: it checks what the real run would need (the right to
// create the temporary file, the file-size limit, the room in the pool), ends the run as the real
// run would end where that fails, and writes into a sink.
bool openOutput(FileState& fileState, FileConversion& file, ConvertedLength convertedLength);
// Whether the output is a dry run's sink: nothing is written to it.
bool isWritingToSink(FileState& fileState);
// Counts a write into the sink, and ends the run as the real run would end where a temporary
// file of that length would pass the file-size limit.
void countSinkWrite(FileState& fileState, std::int64_t length);
// Whether the output is the input itself, rewritten in place.
bool isRewritingInPlace(FileState& fileState);
// After a failed write or cut of a rewrite in place: writes the original text back from the
// pool, whatever its size, and cuts the file at the original's length.
void restoreAfterFailedRewrite(FileState& fileState, const FileConversion& file);
// Ends the writing of the output. The temporary file stays open for replaceInput.
void closeOutput(FileState& fileState);
// Puts the temporary file in the input's place, when the output went through it: with the
// input's owner, group, permissions, ACLs and extended attributes, and on the disk before it
// counts as done. Does nothing for a file rewritten in place or written to standard output.
// False, with the temporary file removed, when the input has changed since it was read.
bool replaceInput(FileState& fileState);
// Removes the temporary file of the current file and closes it, when one is open; the input stays
// as it was. For a conversion that is given up.
void discardTemporaryFile(FileState& fileState);
// Closes the input that was read, and so releases its lock, when the file is done.
void releaseInput(FileState& fileState);

}  // namespace xel
