// Input and output files of one conversion: the input opened by name or standard input, the
// output on standard output, the temporary file "XEL.$$$" or the input's own path.
#pragma once
#include <cstdint>

#include "platform/file_services.h"
#include "platform/handles.h"

namespace xel {

// The open output: standard output, the temporary file or the input's own path.
extern Handle outputFile;

// Opens the current input for reading; false when it is not a disk file.
bool openInput();
// Which file the input is (device and inode among the rest), once openInput has returned true.
const FileIdentity& inputFileIdentity();
// Reads exactly count bytes (1 to 32768) of the input into block index; ends the run otherwise.
void readBlock(std::uint16_t index, std::uint32_t count);
void closeInput();
// Creates the output: standard output, the temporary file, or the input's own path.
void openOutput();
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
