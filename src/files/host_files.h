// The kernel's file port over the host's files: the input of the file, and its output on standard
// output, in the temporary file or over the input itself (input_output.cpp for the reading half,
// output_writer.cpp for the writing half); and the dry run's, whose output is a sink.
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

// The files of a dry run (/G): the input is read as the real run reads it; the output is the sink
// that openOutput opens in its place, where nothing is written and every write counts as done,
// and is measured against the file-size limit the real run's temporary file would meet.
class DryRunFiles final : public FilePort {
public:
    explicit DryRunFiles(FileState& state) : fileState(state), host(state) {}

    void readBlock(FileConversion& file, std::uint16_t index, std::uint32_t count) override {
        host.readBlock(file, index, count);
    }
    std::uint8_t readInputInto(std::uint8_t* buffer, std::uint32_t count) override {
        return host.readInputInto(buffer, count);
    }
    [[noreturn]] void failAtRead(std::uint8_t error) override { host.failAtRead(error); }
    void closeInput() override { host.closeInput(); }
    void openOutput(FileConversion& file) override { host.openOutput(file); }
    std::uint16_t writeBlock(FileConversion& file, const std::uint8_t* source, std::uint32_t length,
                             bool finalWrite) override;
    bool writeRuns(FileConversion& file, const OutputRun* runs, std::size_t count) override;

    FileState& fileState;

private:
    HostFiles host;  // what the dry run reads, and the sink it opens in place of the output
};

// The files of the run for a file whose state this is: the dry run's under /G, else the host's.
class FilesOfRun {
public:
    explicit FilesOfRun(FileState& state);
    FilePort& port();

private:
    HostFiles host;
    DryRunFiles dryRun;
};

}  // namespace xel
