// The file layer under the kernel for benchmarks, implementing its file port
// (convert/file_port.h): the input is a byte range in memory, and the output is counted and
// dropped, or kept when a benchmark needs the converted text itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace xel::bench {

struct DiscardFiles {
    const std::uint8_t* input = nullptr;
    std::size_t inputSize = 0;
    std::size_t inputRead = 0;
    std::size_t outputBytes = 0;
    std::vector<std::uint8_t>* keptOutput = nullptr;  // when set, output is appended here
};

extern DiscardFiles discardFiles;

}  // namespace xel::bench
