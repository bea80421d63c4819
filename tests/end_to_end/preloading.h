// The environment that loads libraries into xel (the co-user, the refusing file system), with
// their settings. A sanitizer build accepts libraries loaded before its runtime.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

namespace xel::e2e {

inline std::vector<std::string> preloading(const std::string& libraries, std::vector<std::string> settings) {
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    settings.push_back("LD_PRELOAD=" + libraries);
    settings.push_back(std::string("ASAN_OPTIONS=") + (sanitizerOptions ? sanitizerOptions : "") +
                       ":verify_asan_link_order=0");
    return settings;
}

}  // namespace xel::e2e
