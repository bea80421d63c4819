// What the process could still allocate: the host's available memory, lowered by a resource
// limit (RLIMIT_AS, RLIMIT_DATA) where one is set.
#pragma once
#include <cstdint>
#include <optional>

namespace xel {

std::int64_t freeMemory();

// Test seam: a fixed figure in place of the host's, so that tests can reach two-block mode and
// the out-of-memory error. Not reachable from the command line or the environment.
void overrideFreeMemory(std::optional<std::int64_t> figure);

}  // namespace xel
