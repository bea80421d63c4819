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
void closeOutput();
// Puts the temporary file in the input's place.
void replaceInput();

}  // namespace xel
