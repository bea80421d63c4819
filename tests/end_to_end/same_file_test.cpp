// A file that a run reaches under several names (a symbolic link and its target, a hard link, a
// name given twice) is converted once: with a forced input code a second conversion would take
// the converted text for input and garble it.
#include <gtest/gtest.h>

#include <unistd.h>

#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

TEST(SameFile, ConvertedOnceWhateverNamesReachIt) {
    const std::string sjis = "\x88\x9f\x82\xa0 text\n";  // 亜あ
    const std::string euc = "\xb0\xa1\xa4\xa2 text\n";
    const std::string jis = "\x1b$B0!$\"\x1b(J text\n";
    std::string large;
    while (large.size() < capacity + 1000) large += sjis;  // through the temporary file
    const std::string largeEuc = iconvOf(large, "SHIFT_JIS", "EUC-JP");
    enum class Second { none, symbolicLink, hardLink };
    struct Case {
        const char* name;
        std::string content;
        Second second;  // b.txt besides a.txt
        std::vector<std::string> arguments;
        std::string console;
        std::string converted;  // what a.txt holds afterwards
    };
    const std::string aEuc = " Converted: a.txt         (Shift-JIS to EUC)\n";
    const std::string bEuc = " Converted: b.txt         (Shift-JIS to EUC)\n";
    const std::string aSkipped = "   Skipped: a.txt         EUC already exists.\n";
    const std::string bSkipped = "   Skipped: b.txt         EUC already exists.\n";
    const Case cases[] = {
        {"link after its target", sjis, Second::symbolicLink, {"/IS", "/E", "*.txt"}, aEuc + bSkipped, euc},
        {"link before its target", sjis, Second::symbolicLink, {"/IS", "/E", "b.txt", "a.txt"}, bEuc + aSkipped, euc},
        {"hard link", sjis, Second::hardLink, {"/IS", "/E", "*.txt"}, aEuc + bSkipped, euc},
        {"name given twice", sjis, Second::none, {"/IS", "/E", "a.txt", "a.txt"}, aEuc + aSkipped, euc},
        {"to JIS",
         sjis,
         Second::none,
         {"/IS", "/J", "a.txt", "a.txt"},
         " Converted: a.txt         (Shift-JIS to JIS)\n"
         "   Skipped: a.txt         JIS code already exists.\n",
         jis},
        {"link with /T", sjis, Second::symbolicLink, {"/IS", "/E", "/T", "*.txt"}, aEuc + bSkipped, euc},
        {"name twice with /T", sjis, Second::none, {"/IS", "/E", "/T", "a.txt", "a.txt"}, aEuc + aSkipped, euc},
        {"large file twice", large, Second::none, {"/IS", "/E", "a.txt", "a.txt"}, aEuc + aSkipped, largeEuc},
        // Through the temporary file a.txt becomes a new file; the old one, still Shift-JIS
        // under its second name, is converted in its turn.
        {"hard link with /T", sjis, Second::hardLink, {"/IS", "/E", "/T", "*.txt"}, aEuc + bEuc, euc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "a.txt", c.content);
        if (c.second == Second::symbolicLink) fs::create_symlink("a.txt", directory / "b.txt");
        if (c.second == Second::hardLink) fs::create_hard_link(directory / "a.txt", directory / "b.txt");
        const Outcome outcome = convertFiles(directory, c.arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, runStart + c.console);
        EXPECT_TRUE(readBytes(directory / "a.txt") == c.converted);
        if (c.second != Second::none) {
            EXPECT_TRUE(readBytes(directory / "b.txt") == c.converted);
            EXPECT_EQ(fs::is_symlink(directory / "b.txt"), c.second == Second::symbolicLink);
        }
    }
}

TEST(SameFile, TextToStandardOutputIsWrittenForEveryName) {
    ScratchDirectory directory;
    writeBytes(directory / "a.txt", "\x88\x9f\n");
    Invocation how;
    how.arguments = {"/IS", "/E", "a.txt", "a.txt"};
    how.directory = directory.path();
    how.output = Output::file;
    const Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, "\xb0\xa1\n\xb0\xa1\n");
    EXPECT_EQ(readBytes(directory / "a.txt"), "\x88\x9f\n");
}

}  // namespace
}  // namespace xel::e2e
