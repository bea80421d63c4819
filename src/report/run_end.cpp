/*
 * Ends a run by throwing a RunEnd with the exit code and whether it is an error.
 */
#include "report/run_end.h"

#include "platform/error_codes.h"

namespace xel {

void failWith(std::uint8_t errorCode) { throw RunEnd{errorCode, true}; }

void endRun(std::uint8_t exitCode) { throw RunEnd{exitCode, false}; }

void rejectWord(const ShortString& word) { throw RunEnd{errorInvalidOption, true, word}; }

}  // namespace xel
