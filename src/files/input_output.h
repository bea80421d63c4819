// Input and output files of one conversion: the input opened by name or standard input, the
// output on standard output, the temporary file "XEL.$$$" or the input's own path. Implements
// readBlock, closeInput and openOutput of the kernel's file port.
#pragma once
#include <cstdint>

#include "convert/file_port.h"
#include "platform/file_services.h"
#include "platform/handles.h"

namespace xel {

// The open output: standard output, the temporary file or the input's own path.
extern Handle outputFile;

// Opens the current input for reading; false when it is not a disk file.
bool openInput();
// Moves the input back to its start, for a conversion after a detection that read on past the
// first chunk.
void rewindInput();
// Which file the input is (device and inode among the rest), once openInput has returned true.
const FileIdentity& inputFileIdentity();
// Creates the output of a file converted in memory: standard output, the temporary file (/T), or
// the input's own path, rewritten in place once room for its whole converted text is reserved.
// convertedLength gives that length and is asked only then; where the file system cannot promise
// the room, the output is the temporary file after all. (openOutput, for a file that streams,
// never goes to the input's own path.)
void openOutput(std::int64_t (*convertedLength)());
// Ends the writing of the output. The temporary file stays open (and locked) for replaceInput.
void closeOutput();
// Puts the temporary file in the input's place, when the output went through it: with the
// input's owner, group, permissions, ACLs and extended attributes, and on the disk before it
// counts as done. Does nothing for a file rewritten in place or written to standard output.
void replaceInput();
// Removes the temporary file of the current file and closes it, when one is open; the input stays
// as it was. For a conversion that is given up.
void discardTemporaryFile();

}  // namespace xel
