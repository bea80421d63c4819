// The file layer under the kernel for benchmarks, implementing its file port
// (convert/file_port.h): the input is a byte range in memory, and the output is counted and
// dropped, or kept when a benchmark needs the converted text itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/file_port.h"

namespace xel::bench {

class DiscardFiles final : public FilePort {
public:
    void readBlock(FileConversion& file, std::uint16_t index, std::uint32_t count) override;
    std::uint8_t readInputInto(std::uint8_t* buffer, std::uint32_t count) override;
    [[noreturn]] void failAtRead(std::uint8_t error) override;
    void closeInput() override {}
    void openOutput(FileConversion&) override {}
    std::uint16_t writeBlock(FileConversion& file, const std::uint8_t* source, std::uint32_t length,
                             bool finalWrite) override;
    bool writeRuns(FileConversion& file, const OutputRun* runs, std::size_t count) override;

    const std::uint8_t* input = nullptr;
    std::size_t inputSize = 0;
    std::size_t inputRead = 0;
    std::size_t outputBytes = 0;
    std::vector<std::uint8_t>* keptOutput = nullptr;  // when set, output is appended here
};

extern DiscardFiles discardFiles;

}  // namespace xel::bench
