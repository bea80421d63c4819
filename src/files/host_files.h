// The kernel's file port over the host's files: the input of the current file, and its output on
// standard output, in the temporary file or over the input itself (input_output.cpp for the
// reading half, output_writer.cpp for the writing half).
#pragma once
#include "convert/file_port.h"
// kernelSettingsOfRun, with which each file's FileConversion is made over these files
#include "files/kernel_settings.h"

namespace xel {

struct FileState;  // files/current_file.h

class HostFiles final : public FilePort {
public:
    // Over the files of the one file whose state this is.
    explicit HostFiles(FileState& state) : fileState(state) {}

    void readBlock(FileConversion& file, std::uint16_t index, std::uint32_t count) override;
    std::uint8_t readInputInto(std::uint8_t* buffer, std::uint32_t count) override;
    [[noreturn]] void failAtRead(std::uint8_t error) override;
    void closeInput() override;
    void openOutput(FileConversion& file) override;
    std::uint16_t writeBlock(FileConversion& file, const std::uint8_t* source, std::uint32_t length,
                             bool finalWrite) override;
    bool writeRuns(FileConversion& file, const OutputRun* runs, std::size_t count) override;

    FileState& fileState;
};

}  // namespace xel
