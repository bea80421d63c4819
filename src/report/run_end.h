// How a run ends early. failWith ends it with an error code that the termination step reports;
// endRun ends it without an error (help and usage with 0, an interrupt with 255). Both unwind to
// the main sequence, which runs the termination step exactly once and returns the exit code.
#pragma once
#include <cstdint>

#include "report/short_string.h"

namespace xel {

struct RunEnd {
    std::uint8_t exitCode;
    bool isError;
    ShortString rejectedWord{};  // of errorInvalidOption: the option word, exactly as typed
};

[[noreturn]] void failWith(std::uint8_t errorCode);
[[noreturn]] void endRun(std::uint8_t exitCode);
// failWith(errorInvalidOption), the error line quoting word.
[[noreturn]] void rejectWord(const ShortString& word);

}  // namespace xel
