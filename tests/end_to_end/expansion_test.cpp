// File arguments as a user types them: wildcards, directory parts with "/" or "\", the case
// rule, hidden files, the 256 matches of one argument, and the run that matches nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end/xel_process.h"
#include "support/scratch_directory.h"

namespace xel {
namespace {

namespace fs = std::filesystem;
using e2e::Outcome;

// "あいう" and a CR LF in both codes.
const std::string sjisText = "\x82\xA0\x82\xA2\x82\xA4\r\n";
const std::string eucText = "\xA4\xA2\xA4\xA4\xA4\xA6\r\n";
const std::string toEuc = "(Shift-JIS to EUC)";

class ExpansionEndToEnd : public ::testing::Test {
protected:
    void makeFile(const std::string& name, const std::string& text = sjisText) const {
        fs::create_directories((directory / name).parent_path());
        std::ofstream(directory / name, std::ios::binary) << text;
    }
    std::string contentOf(const std::string& name) const { return e2e::readBytes(directory / name); }

    // Converts in place: standard output is a device, so nothing goes to it.
    Outcome run(std::vector<std::string> arguments) const {
        e2e::Invocation how;
        how.arguments = std::move(arguments);
        how.directory = directory;
        return e2e::runXel(how);
    }

    testing::ScratchDirectory scratch;
    fs::path directory = scratch.path();
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The status lines of a run whose standard error is a file (results only): what follows the
// one blank line that separates them from the banner.
std::vector<std::string> statusLines(const std::string& console) {
    const std::vector<std::string> lines = linesOf(console);
    std::vector<std::string> status;
    bool afterBlank = false;
    for (const std::string& line : lines) {
        if (afterBlank) status.push_back(line);
        if (line.empty()) afterBlank = true;
    }
    return status;
}

std::string convertedLine(const std::string& shownPath, const std::string& name,
                          const std::string& suffix) {
    return " Converted: " + shownPath + std::string(14 - name.size(), ' ') + suffix;
}

std::string skippedLine(const std::string& shownPath, const std::string& name,
                        const std::string& reason) {
    return "   Skipped: " + shownPath + std::string(14 - name.size(), ' ') + reason;
}

TEST_F(ExpansionEndToEnd, WildcardWithADirectoryConvertsEveryMatchInByteOrder) {
    makeFile("sub/b.txt");
    makeFile("sub/a.txt");
    makeFile("sub/c.dat");
    makeFile("sub/deeper/d.txt");
    for (const char* argument : {"sub/*.txt", "sub\\*.txt"}) {
        makeFile("sub/a.txt");
        makeFile("sub/b.txt");
        const Outcome result = run({"/E", argument});
        EXPECT_EQ(result.exitCode, 0) << argument << "\n" << result.console;
        const std::string shown = std::string(argument).substr(0, 4) == "sub/" ? "SUB/" : "SUB\\";
        const std::vector<std::string> expected = {
            convertedLine(shown + "a.txt", "a.txt", toEuc),
            convertedLine(shown + "b.txt", "b.txt", toEuc),
        };
        EXPECT_EQ(statusLines(result.console), expected) << argument;
        EXPECT_EQ(contentOf("sub/a.txt"), eucText);
        EXPECT_EQ(contentOf("sub/b.txt"), eucText);
    }
    EXPECT_EQ(contentOf("sub/c.dat"), sjisText);
    EXPECT_EQ(contentOf("sub/deeper/d.txt"), sjisText);
}

TEST_F(ExpansionEndToEnd, TemporaryFileGoesIntoTheArgumentsDirectoryAndIsRenamedAway) {
    makeFile("sub/a.txt");
    chmod((directory / "sub/a.txt").c_str(), 0640);
    const Outcome result = run({"/E", "/T", "sub/*.*"});
    EXPECT_EQ(result.exitCode, 0) << result.console;
    EXPECT_EQ(contentOf("sub/a.txt"), eucText);
    EXPECT_FALSE(fs::exists(directory / "sub/XEL.$$$"));
    EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
    struct stat status {};
    ASSERT_EQ(stat((directory / "sub/a.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(ExpansionEndToEnd, NameAsTypedWinsOverOneThatDiffersInCase) {
    makeFile("a.txt");
    makeFile("A.TXT");
    const Outcome result = run({"/E", "a.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.console;
    EXPECT_EQ(statusLines(result.console),
              std::vector<std::string>{convertedLine("a.txt", "a.txt", toEuc)});
    EXPECT_EQ(contentOf("a.txt"), eucText);
    EXPECT_EQ(contentOf("A.TXT"), sjisText);
}

TEST_F(ExpansionEndToEnd, WithoutAnExactMatchCaseIsIgnoredForDirectoriesAndNames) {
    makeFile("Docs/Memo.Txt");
    const Outcome result = run({"/E", "docs/MEMO.TXT"});
    EXPECT_EQ(result.exitCode, 0) << result.console;
    // Shown: the argument's directory uppercased, then the name as it is on disk.
    EXPECT_EQ(statusLines(result.console),
              std::vector<std::string>{convertedLine("DOCS/Memo.Txt", "Memo.Txt", toEuc)});
    EXPECT_EQ(contentOf("Docs/Memo.Txt"), eucText);
}

TEST_F(ExpansionEndToEnd, HiddenFilesAreFoundOnlyWhenNamed) {
    makeFile(".secret.txt");
    makeFile("open.txt");
    const Outcome wildcard = run({"/E", "*.txt"});
    EXPECT_EQ(wildcard.exitCode, 0) << wildcard.console;
    EXPECT_EQ(statusLines(wildcard.console),
              std::vector<std::string>{convertedLine("open.txt", "open.txt", toEuc)});
    EXPECT_EQ(contentOf(".secret.txt"), sjisText);

    const Outcome named = run({"/E", ".secret.txt"});
    EXPECT_EQ(named.exitCode, 0) << named.console;
    EXPECT_EQ(contentOf(".secret.txt"), eucText);
}

TEST_F(ExpansionEndToEnd, DrivePrefixStandsForTheCurrentDirectory) {
    makeFile("memo.txt");
    const Outcome result = run({"/E", "c:memo.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.console;
    EXPECT_EQ(statusLines(result.console),
              std::vector<std::string>{convertedLine("C:memo.txt", "memo.txt", toEuc)});
    EXPECT_EQ(contentOf("memo.txt"), eucText);
}

TEST_F(ExpansionEndToEnd, AbsolutePathIsAFileName) {
    makeFile("abs/memo.txt");
    const std::string argument = (directory / "abs/memo.txt").string();
    std::string shown = argument;
    for (char& c : shown) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    }
    shown.replace(shown.size() - 8, 8, "memo.txt");
    const Outcome result = run({"/E", argument});
    EXPECT_EQ(result.exitCode, 0) << result.console;
    EXPECT_EQ(statusLines(result.console),
              std::vector<std::string>{convertedLine(shown, "memo.txt", toEuc)});
    EXPECT_EQ(contentOf("abs/memo.txt"), eucText);
}

TEST_F(ExpansionEndToEnd, NothingMatchedIsFileNotFound) {
    makeFile("memo.txt");
    fs::create_directories(directory / "folder.txt");
    for (const char* argument : {"*.doc", "missing/*.txt", "folder.txt", "memo.txt/x"}) {
        const Outcome result = run({"/E", argument});
        EXPECT_EQ(result.exitCode, 2) << argument;
        const std::vector<std::string> lines = linesOf(result.console);
        ASSERT_GE(lines.size(), 2u) << argument;
        // No status line and no blank line of the expansion: only the blank line of the report.
        EXPECT_EQ(lines[lines.size() - 2], "") << argument;
        EXPECT_EQ(lines.back(), "Error: File not found.") << argument;
        EXPECT_EQ(result.console.find("Converted"), std::string::npos) << argument;
        EXPECT_EQ(lines.size(), 4u) << argument << "\n" << result.console;  // banner, blank, error
    }
    EXPECT_EQ(contentOf("memo.txt"), sjisText);
}

TEST_F(ExpansionEndToEnd, AnArgumentThatMatchesNothingBesideOneThatMatchesIsPassedOver) {
    makeFile("memo.txt");
    const Outcome result = run({"/E", "*.doc", "memo.txt", "missing/*"});
    EXPECT_EQ(result.exitCode, 0) << result.console;
    EXPECT_EQ(statusLines(result.console),
              std::vector<std::string>{convertedLine("memo.txt", "memo.txt", toEuc)});
    EXPECT_EQ(result.console.find("Error"), std::string::npos);
}

TEST_F(ExpansionEndToEnd, TwoArgumentsForOneFileProcessItTwice) {
    makeFile("memo.txt");
    const Outcome result = run({"/E", "memo.txt", "*.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.console;
    const std::vector<std::string> expected = {
        convertedLine("memo.txt", "memo.txt", toEuc),
        skippedLine("memo.txt", "memo.txt", "EUC already exists."),
    };
    EXPECT_EQ(statusLines(result.console), expected);
    EXPECT_EQ(contentOf("memo.txt"), eucText);
}

TEST_F(ExpansionEndToEnd, ListedEntriesCarryTheirReadOnlyBitAndNominalSize) {
    makeFile("locked.txt");
    chmod((directory / "locked.txt").c_str(), 0444);
    makeFile("empty.txt", "");
    ASSERT_EQ(mkfifo((directory / "pipe.txt").c_str(), 0644), 0);
    const Outcome result = run({"/E", "*.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.console;
    const std::vector<std::string> expected = {
        skippedLine("empty.txt", "empty.txt", "File is empty."),
        skippedLine("locked.txt", "locked.txt", "File is read only."),
        skippedLine("pipe.txt", "pipe.txt", "Is not a file."),
    };
    EXPECT_EQ(statusLines(result.console), expected);
    EXPECT_EQ(contentOf("locked.txt"), sjisText);
}

TEST_F(ExpansionEndToEnd, OnlyTheFirst256MatchesOfAnArgumentAreProcessed) {
    for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        makeFile(name);
    }
    const Outcome result = run({"/E", "*.txt"});
    EXPECT_EQ(result.exitCode, 0);
    const std::vector<std::string> lines = statusLines(result.console);
    ASSERT_EQ(lines.size(), 256u);
    EXPECT_EQ(lines.front(), convertedLine("f000.txt", "f000.txt", toEuc));
    EXPECT_EQ(lines.back(), convertedLine("f255.txt", "f255.txt", toEuc));
    EXPECT_EQ(contentOf("f255.txt"), eucText);
    EXPECT_EQ(contentOf("f256.txt"), sjisText);
    EXPECT_EQ(contentOf("f299.txt"), sjisText);
}

}  // namespace
}  // namespace xel
