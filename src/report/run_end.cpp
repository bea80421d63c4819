/*
 * Both functions throw a RunEnd; only its isError flag differs.
 */
#include "report/run_end.h"

namespace xel {

void failWith(std::uint8_t errorCode) { throw RunEnd{errorCode, true}; }

void endRun(std::uint8_t exitCode) { throw RunEnd{exitCode, false}; }

}  // namespace xel
