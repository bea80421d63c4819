// Real Japanese text: the EUC dictionaries of mecab-ipadic and SKK, converted in place to
// Shift-JIS (as iconv converts them) and back to EUC (as they were).
#include <gtest/gtest.h>

#include <algorithm>

#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

std::vector<fs::path> installedDictionaries() {
    std::vector<fs::path> found;
    std::error_code ignored;
    // With the error code argument, a missing directory yields an empty range instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator("/usr/share/mecab/dic/ipadic", ignored)) {
        if (entry.path().extension() == ".csv") found.push_back(entry.path());
    }
    for (const char* name : {"/usr/share/skk/SKK-JISYO.L", "/usr/share/skk/SKK-JISYO.M"}) {
        if (fs::is_regular_file(name)) found.push_back(name);
    }
    // Directory order is unspecified; sorting gives xel the names in the same order on every run.
    std::sort(found.begin(), found.end());
    return found;
}

TEST(Dictionaries, ToShiftJisAsIconvAndBackToTheOriginals) {
    const std::vector<fs::path> dictionaries = installedDictionaries();
    if (dictionaries.empty()) {
        GTEST_SKIP() << "no dictionaries installed (apt-get install mecab-ipadic skkdic)";
    }
    ScratchDirectory directory;
    std::vector<std::string> names;
    for (const fs::path& dictionary : dictionaries) {
        // xel converts in place, so it works on copies, and the installed files remain as the
        // reference for both comparisons.
        fs::copy_file(dictionary, directory / dictionary.filename().string());
        names.push_back(dictionary.filename().string());
    }
    Invocation how;
    how.directory = directory.path();
    // The target option must stay at index 0, because the second run replaces just that element
    // and keeps /D3 and the names.
    how.arguments = {"/S", "/D3"};
    how.arguments.insert(how.arguments.end(), names.begin(), names.end());
    Outcome outcome = runXel(how);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.console;
    for (const fs::path& dictionary : dictionaries) {
        SCOPED_TRACE(dictionary.string());
        const std::string original = readBytes(dictionary);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole dictionaries, as
        // EXPECT_EQ would.
        EXPECT_TRUE(readBytes(directory / dictionary.filename().string()) == iconvOf(original, "EUC-JP", "SHIFT_JIS"));
    }

    // The second run reads the Shift-JIS files left by the first, so a character lost in either
    // direction shows up in the comparison below.
    how.arguments[0] = "/E";
    outcome = runXel(how);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.console;
    for (const fs::path& dictionary : dictionaries) {
        SCOPED_TRACE(dictionary.string());
        EXPECT_TRUE(readBytes(directory / dictionary.filename().string()) == readBytes(dictionary));
    }
    EXPECT_EQ(outcome.console.find("Skipped"), std::string::npos) << outcome.console;
}

}  // namespace
}  // namespace xel::e2e
