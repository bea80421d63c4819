// What the process could still allocate: the host's available memory, lowered by a resource
// limit (RLIMIT_AS, RLIMIT_DATA) where one is set.
#pragma once
#include <cstdint>

namespace xel {

// A figure that a test set (overrideFreeMemoryForTests, platform/test_seams.h) comes first.
std::int64_t freeMemory();

}  // namespace xel
