// The corpus of real EUC-JP text on a Debian machine: the mecab-ipadic dictionary's .csv files and
// SKK-JISYO.L, when those packages are installed (apt-get install mecab-ipadic skkdic).
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace xel::testing {

// The corpus files in name order; empty when neither package is installed.
inline std::vector<std::filesystem::path> dictionaryCorpusFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const char* directory : {"/usr/share/mecab/dic/ipadic", "/usr/share/skk"}) {
        for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
            const auto name = entry.path().filename().string();
            if (entry.is_regular_file() && (entry.path().extension() == ".csv" || name == "SKK-JISYO.L")) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

}  // namespace xel::testing
