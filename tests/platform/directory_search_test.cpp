// Find first / next over a scratch directory: wildcards, byte order, the case rule, hidden and
// read-only entries, and what is not an ordinary file.
#include "platform/directory_search.h"

#include "files/expansion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "support/scratch_directory.h"

namespace xel {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Runs findMatches on real entries in a scratch directory and compares what it lists. A test first
// builds its entries with makeFile and makeDirectory, then checks either the bare names through
// namesFound or the FoundEntry list itself when attribute, size or host path matter. Expected
// names are compared as ordered lists, so the order is checked together with the selection.
// Entries add up within a test, so one made early can appear in the results of every later pattern
// there.
class DirectorySearchTest : public ::testing::Test {
protected:
    void makeFile(const std::string& name, const std::string& text = "x") const {
        std::ofstream(directory / name, std::ios::binary) << text;
    }
    void makeDirectory(const std::string& name) const { fs::create_directories(directory / name); }

    std::string inside(const std::string& pattern) const { return (directory / pattern).string(); }

    // The result code is not looked at: a pattern that matches nothing simply gives an empty list.
    // Tests that care about the code call findMatches directly.
    Names namesFound(const std::string& pattern) const {
        std::vector<FoundEntry> found;
        findMatches(inside(pattern), foldedName, found);
        Names names;
        for (const FoundEntry& entry : found) names.push_back(entry.name);
        return names;
    }

    testing::ScratchDirectory scratch;
    // Members are initialised in declaration order, so scratch has to stay above this line.
    fs::path directory = scratch.path();
};

TEST_F(DirectorySearchTest, WildcardsListOrdinaryFilesInByteOrder) {
    for (const char* name :
         {"b.txt", "a.txt", "c.dat", "README", "notes.txt.bak", "x", "\xE6\x97\xA5.txt", "Z.txt", ".hidden.txt"}) {
        makeFile(name);
    }
    // This directory fits "*.txt" and is even named exactly by one row, yet no row expects it.
    makeDirectory("sub.txt");
    // "*.*" gives the same list as "*", README included, and "README.*" finds a name without an
    // extension. A name with a leading dot is listed only when the pattern starts with a dot too.
    // Order is by unsigned byte: Z (0x5A) before a (0x61), and 0xE6 last.
    const struct {
        const char* pattern;
        Names expected;
    } table[] = {
        {"*.txt", {"Z.txt", "a.txt", "b.txt", "\xE6\x97\xA5.txt"}},
        {"*.*", {"README", "Z.txt", "a.txt", "b.txt", "c.dat", "notes.txt.bak", "x", "\xE6\x97\xA5.txt"}},
        {"*", {"README", "Z.txt", "a.txt", "b.txt", "c.dat", "notes.txt.bak", "x", "\xE6\x97\xA5.txt"}},
        {"?.txt", {"Z.txt", "a.txt", "b.txt"}},
        {"?", {"x"}},
        {"README.*", {"README"}},
        {"*.t?t*", {"Z.txt", "a.txt", "b.txt", "notes.txt.bak", "\xE6\x97\xA5.txt"}},
        {"a.txt", {"a.txt"}},
        {".hidden.txt", {".hidden.txt"}},
        {".*", {".hidden.txt"}},
        {"*hidden*", {}},
        {"sub.txt", {}},
    };
    for (const auto& row : table) {
        EXPECT_EQ(namesFound(row.pattern), row.expected) << row.pattern;
    }
}

TEST_F(DirectorySearchTest, NamesMatchAsTypedWhereAnythingDoesElseWithoutRegardToCase) {
    for (const char* name : {"a.txt", "A.TXT", "memo.TXT", "b.Txt"}) makeFile(name);
    // Folding is a fallback for the whole pattern, not an addition. "*.TXT" fits two names as
    // typed, so a.txt is left out; "A.txt" fits none as typed, so both A.TXT and a.txt come back.
    const struct {
        const char* pattern;
        Names expected;
    } table[] = {
        {"a.txt", {"a.txt"}},
        {"A.TXT", {"A.TXT"}},
        {"A.txt", {"A.TXT", "a.txt"}},
        {"MEMO.TXT", {"memo.TXT"}},
        {"*.TXT", {"A.TXT", "memo.TXT"}},
        {"*.txt", {"a.txt"}},
        {"B.*", {"b.Txt"}},
    };
    for (const auto& row : table) {
        EXPECT_EQ(namesFound(row.pattern), row.expected) << row.pattern;
    }
}

TEST_F(DirectorySearchTest, DirectoryComponentsMatchAsTypedElseTheFirstInByteOrder) {
    makeDirectory("Docs/old");
    makeFile("Docs/old/a.txt");
    makeDirectory("sUb");
    makeDirectory("SuB");
    makeFile("sUb/from-sUb.txt");
    makeFile("SuB/from-SuB.txt");
    makeFile("sub");  // a file of the exact name is no directory

    std::vector<FoundEntry> found;
    ASSERT_EQ(findMatches(inside("DOCS/OLD/*.txt"), foldedName, found), noError);
    ASSERT_EQ(found.size(), 1u);
    // The host path carries the spelling found on disk, not the DOCS/OLD of the pattern.
    EXPECT_EQ(found[0].hostPath, (directory / "Docs/old/a.txt").string());

    // No directory is spelled "sub", so case is dropped and both sUb and SuB fit. S (0x53) sorts
    // before s (0x73), so SuB alone is searched; the two are not merged.
    EXPECT_EQ(namesFound("sub/*"), Names{"from-SuB.txt"});
    EXPECT_EQ(namesFound("sUb/*"), Names{"from-sUb.txt"});
}

// 0x83 0x65 is テ and 0x83 0x45 is ウ: the second byte of a double-byte character is no letter,
// so folding never turns one into the other.
TEST_F(DirectorySearchTest, FoldingLeavesTheSecondByteOfADoubleByteCharacter) {
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the E
    // and D would be read as part of the escape.
    makeDirectory(
        "\x83"
        "EDIR");
    makeFile(
        "\x83"
        "EDIR/in-u.txt");
    makeDirectory(
        "\x83"
        "eDIR");
    makeFile(
        "\x83"
        "eDIR/in-te.txt");
    makeDirectory(
        "only\x83"
        "E");
    makeFile(
        "only\x83"
        "E/x.txt");
    makeFile(
        "\x83"
        "EMEMO.TXT");
    makeFile(
        "\x83"
        "eMEMO.TXT");
    makeFile(
        "\x83"
        "Eonly.txt");
    // Only the letters after the double-byte character fold. With 0x83 0x65 typed, "dir" still
    // finds DIR in the directory of the same pair, while "ONLY" with 0x83 0x65 finds nothing,
    // since that name exists only with 0x83 0x45.
    const struct {
        const char* pattern;
        Names expected;
    } table[] = {
        {"\x83"
         "edir/*",
         {"in-te.txt"}},
        {"\x83"
         "Edir/*",
         {"in-u.txt"}},
        {"ONLY\x83"
         "E/*",
         {"x.txt"}},
        {"ONLY\x83"
         "e/*",
         {}},
        {"\x83"
         "ememo.txt",
         {"\x83"
          "eMEMO.TXT"}},
        {"\x83"
         "Ememo.txt",
         {"\x83"
          "EMEMO.TXT"}},
        {"\x83"
         "e*.txt",
         {"\x83"
          "eMEMO.TXT"}},
        {"\x83"
         "eONLY.TXT",
         {}},
        {"\x83"
         "e*ONLY.TXT",
         {}},
    };
    for (const auto& row : table) {
        EXPECT_EQ(namesFound(row.pattern), row.expected) << row.pattern;
    }
}

TEST_F(DirectorySearchTest, HostPathKeepsAPatternWithoutDirectoryRelative) {
    makeFile("a.txt");
    const fs::path saved = fs::current_path();
    fs::current_path(directory);
    std::vector<FoundEntry> found;
    const DosError result = findMatches("*.txt", foldedName, found);
    // The working directory belongs to the whole process, so it is put back before the first
    // ASSERT, which would leave the test at once on failure.
    fs::current_path(saved);
    ASSERT_EQ(result, noError);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].hostPath, "a.txt");
}

TEST_F(DirectorySearchTest, AttributeAndSizeOfEachEntry) {
    makeFile("writable.txt", "12345");
    makeFile("locked.txt", "123");
    chmod((directory / "locked.txt").c_str(), 0444);
    makeFile("owner-locked.txt", "1");
    chmod((directory / "owner-locked.txt").c_str(), 0066);  // others may write, the owner not
    makeFile("empty.txt", "");
    ASSERT_EQ(mkfifo((directory / "fifo.txt").c_str(), 0644), 0);
    fs::create_symlink("writable.txt", directory / "link.txt");
    fs::create_symlink("nowhere", directory / "dangling.txt");
    makeDirectory("folder");
    fs::create_directory_symlink("folder", directory / "folder.txt");

    std::vector<FoundEntry> found;
    ASSERT_EQ(findMatches(inside("*.txt"), foldedName, found), noError);
    // 0x21 is 0x20 with the read-only bit, which follows the owner's write permission alone. A
    // link shows its target's size, 5 here, and a FIFO counts as size 1 rather than empty. The
    // dangling link and the link to a directory are not listed.
    const struct {
        const char* name;
        std::uint8_t attribute;
        std::int64_t size;
    } expected[] = {
        {"empty.txt", 0x20, 0},  {"fifo.txt", 0x20, 1},         {"link.txt", 0x20, 5},
        {"locked.txt", 0x21, 3}, {"owner-locked.txt", 0x21, 1}, {"writable.txt", 0x20, 5},
    };
    // This must stop the test on a mismatch, since the loop indexes expected by the positions of
    // found.
    ASSERT_EQ(found.size(), std::size(expected));
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].name, expected[i].name);
        EXPECT_EQ(found[i].attribute, expected[i].attribute) << expected[i].name;
        EXPECT_EQ(found[i].size, expected[i].size) << expected[i].name;
        EXPECT_EQ(found[i].hostPath, inside(expected[i].name));
    }
}

TEST_F(DirectorySearchTest, NothingMatchedIsFileNotFoundAndAMissingDirectoryPathNotFound) {
    makeFile("a.txt");
    makeDirectory("only-a-directory");
    // The list starts with one entry, so finding it empty shows that a failed search clears old
    // results.
    std::vector<FoundEntry> found{FoundEntry{}};
    EXPECT_EQ(findMatches(inside("*.doc"), foldedName, found), 2);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(findMatches(inside("only-a-directory"), foldedName, found), 2);
    EXPECT_EQ(findMatches(inside("missing/*.txt"), foldedName, found), 3);
    EXPECT_EQ(findMatches(inside("a.txt/*.txt"), foldedName, found), 3);
    EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace xel
