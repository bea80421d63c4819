// Test seams of the platform: answers that tests set in place of the host's, so that they reach
// what a host seldom offers (two-block mode, the out-of-memory error, a planted file at the very
// name a run will try). The program never sets them, and nothing on the command line or in the
// environment reaches them. The tests set them; the platform's services read them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xel {

// A fixed free-memory figure in place of the host's (freeMemory); nullopt gives the host's back.
void overrideFreeMemoryForTests(std::optional<std::int64_t> figure);
// The suffixes the next temporary files try first, in this order, before random ones.
void overrideTemporarySuffixesForTests(std::vector<std::string> suffixes);

// What freeMemory answers in place of the host's figure, when a test has set one.
std::optional<std::int64_t> overriddenFreeMemory();
// The next suffix a test has set, taken; nullopt once none is left.
std::optional<std::string> takeOverriddenSuffix();

}  // namespace xel
