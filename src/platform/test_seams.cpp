/*
 * Keeps the overrides in one file-local record. The free-memory figure stays until it is set
 * again, while each suffix is handed out once.
 */
#include "platform/test_seams.h"

#include <utility>

namespace xel {

namespace {

// Everything the tests have set, in one place.
struct PlatformTestSeams {
    std::optional<std::int64_t> freeMemoryFigure;
    std::vector<std::string> temporarySuffixes;  // the next one last
};

PlatformTestSeams testSeams;

}  // namespace

void overrideFreeMemoryForTests(std::optional<std::int64_t> figure) { testSeams.freeMemoryFigure = figure; }

void overrideTemporarySuffixesForTests(std::vector<std::string> suffixes) {
    // Stored in reverse, so that taking from the back gives the caller's order: {a, b} is kept as
    // {b, a}, and a is taken first.
    testSeams.temporarySuffixes.assign(suffixes.rbegin(), suffixes.rend());
}

std::optional<std::int64_t> overriddenFreeMemory() { return testSeams.freeMemoryFigure; }

std::optional<std::string> takeOverriddenSuffix() {
    if (testSeams.temporarySuffixes.empty()) return std::nullopt;
    std::string suffix = std::move(testSeams.temporarySuffixes.back());
    testSeams.temporarySuffixes.pop_back();
    return suffix;
}

}  // namespace xel
