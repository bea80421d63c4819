// How a run ends early. failWith ends it with an error code that the termination step reports;
// endRun ends it without an error (help and usage with 0, an interrupt with 255). Both unwind to
// the main sequence, which runs the termination step exactly once and returns the exit code.
#pragma once
#include <cstdint>

namespace xel {

struct RunEnd {
    std::uint8_t exitCode;
    bool isError;
};

[[noreturn]] void failWith(std::uint8_t errorCode);
[[noreturn]] void endRun(std::uint8_t exitCode);

}  // namespace xel
