// File arguments as a user types them or a shell expands them: wildcards, directory parts with
// "/" or "\", the case rule, hidden files, every match of one argument however many, and the
// run that matches nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end/other_user.h"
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

std::string convertedLine(const std::string& shownPath, const std::string& name, const std::string& suffix) {
    return " Converted: " + shownPath + std::string(14 - name.size(), ' ') + suffix;
}

std::string skippedLine(const std::string& shownPath, const std::string& name, const std::string& reason) {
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
        const std::string shown = std::string(argument).substr(0, 4);  // as typed, as it is on disk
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
    EXPECT_EQ(statusLines(result.console), std::vector<std::string>{convertedLine("a.txt", "a.txt", toEuc)});
    EXPECT_EQ(contentOf("a.txt"), eucText);
    EXPECT_EQ(contentOf("A.TXT"), sjisText);
}

// Shown: the path the search found, each directory and the name as they are on disk, with the
// separators as typed; an uppercased directory may name nothing on a host that keeps case.
TEST_F(ExpansionEndToEnd, WithoutAnExactMatchCaseIsIgnoredForDirectoriesAndNames) {
    const struct {
        const char* argument;
        const char* shown;
    } cases[] = {
        {"docs/MEMO.TXT", "Docs/Memo.Txt"},
        {"DOCS\\memo.txt", "Docs\\Memo.Txt"},
        {"./dOCS/*.txt", "./Docs/Memo.Txt"},
    };
    for (const auto& c : cases) {
        makeFile("Docs/Memo.Txt");
        const Outcome result = run({"/E", c.argument});
        EXPECT_EQ(result.exitCode, 0) << result.console;
        EXPECT_EQ(statusLines(result.console), std::vector<std::string>{convertedLine(c.shown, "Memo.Txt", toEuc)});
        EXPECT_EQ(contentOf("Docs/Memo.Txt"), eucText);
    }
}

// Names as a shell hands them over, some of them typed in another case than on disk: each is
// found as typed where it exists so, else in every case it exists in.
TEST_F(ExpansionEndToEnd, NamesThatExistOnlyInAnotherCaseAreFoundBesideExactOnes) {
    for (const char* name : {"memo.txt", "Notes.TXT", "Docs/Plan.txt", "a.txt", "A.TXT", "b.txt", "B.txt"}) {
        makeFile(name);
    }
    const Outcome result = run({"/E", "memo.txt", "notes.txt", "docs/plan.TXT", "a.txt", "b.TXT", "gone.TXT"});
    EXPECT_EQ(result.exitCode, 0) << result.console;
    const std::vector<std::string> expected = {
        convertedLine("memo.txt", "memo.txt", toEuc),
        convertedLine("Notes.TXT", "Notes.TXT", toEuc),
        convertedLine("Docs/Plan.txt", "Plan.txt", toEuc),
        convertedLine("a.txt", "a.txt", toEuc),
        convertedLine("B.txt", "B.txt", toEuc),
        convertedLine("b.txt", "b.txt", toEuc),
        skippedLine("gone.TXT", "gone.TXT", "File not found."),
    };
    EXPECT_EQ(statusLines(result.console), expected);
    for (const char* name : {"memo.txt", "Notes.TXT", "Docs/Plan.txt", "a.txt", "b.txt", "B.txt"}) {
        EXPECT_EQ(contentOf(name), eucText) << name;
    }
    EXPECT_EQ(contentOf("A.TXT"), sjisText);
}

// 0x83 0x65 is テ and 0x83 0x45 is ウ. Only the ASCII letters of a name fold, so "\x83" "edir"
// is the directory "\x83" "eDIR" and never "\x83" "EDIR", and the same holds for file names.
TEST_F(ExpansionEndToEnd, SecondBytesOfShiftJisCharactersNeverFoldCase) {
    const std::string te = "\x83"
                           "e",
                      u = "\x83"
                          "E";
    makeFile(u + "DIR/u.txt");
    makeFile(te + "DIR/te.txt");
    makeFile(u + "ONLY/u.txt");
    makeFile(u + "MEMO.TXT");
    const Outcome result = run({"/E", te + "dir/*.txt", te + "only/*.txt", te + "memo.txt", u + "memo.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.console;
    const std::vector<std::string> expected = {
        convertedLine(te + "DIR/te.txt", "te.txt", toEuc),
        skippedLine(te + "memo.txt", te + "memo.txt", "File not found."),
        convertedLine(u + "MEMO.TXT", u + "MEMO.TXT", toEuc),
    };
    EXPECT_EQ(statusLines(result.console), expected);
    EXPECT_EQ(contentOf(te + "DIR/te.txt"), eucText);
    EXPECT_EQ(contentOf(u + "DIR/u.txt"), sjisText);
    EXPECT_EQ(contentOf(u + "ONLY/u.txt"), sjisText);
    EXPECT_EQ(contentOf(u + "MEMO.TXT"), eucText);
}

// A name is opened by its name, as any tool would open it: a directory that may be entered but
// not read still gives up a file named in it, also when the directory is named in another case,
// while a wildcard or a name in another case, which need the listing, find nothing there.
TEST_F(ExpansionEndToEnd, ANamedFileNeedsNoListingOfItsDirectory) {
    constexpr uid_t nobody = 65534;
    chmod(directory.c_str(), 0755);
    makeFile("closed/memo.txt");
    e2e::Invocation how;
    how.directory = directory;
    if (geteuid() == 0) {
        SKIP_UNLESS_USER_MAY_RUN_XEL(nobody);
        how.user = nobody;  // root could read the directory all the same
        chown((directory / "closed/memo.txt").c_str(), nobody, nobody);
    }
    chmod((directory / "closed").c_str(), 0711);
    const struct {
        const char* argument;
        int exitCode;
    } table[] = {
        {"closed/*.txt", 2},
        {"closed/MEMO.TXT", 2},
        {"CLOSED/memo.txt", 0},
        {"closed/memo.txt", 0},
    };
    for (const auto& row : table) {
        how.arguments = {"/E", row.argument};
        const Outcome result = e2e::runXel(how);
        EXPECT_EQ(result.exitCode, row.exitCode) << row.argument << "\n" << result.console;
    }
    chmod((directory / "closed").c_str(), 0755);
    EXPECT_EQ(contentOf("closed/memo.txt"), eucText);
}

TEST_F(ExpansionEndToEnd, HiddenFilesAreFoundOnlyWhenNamed) {
    makeFile(".secret.txt");
    makeFile("open.txt");
    const Outcome wildcard = run({"/E", "*.txt"});
    EXPECT_EQ(wildcard.exitCode, 0) << wildcard.console;
    EXPECT_EQ(statusLines(wildcard.console), std::vector<std::string>{convertedLine("open.txt", "open.txt", toEuc)});
    EXPECT_EQ(contentOf(".secret.txt"), sjisText);

    const Outcome named = run({"/E", ".secret.txt"});
    EXPECT_EQ(named.exitCode, 0) << named.console;
    EXPECT_EQ(contentOf(".secret.txt"), eucText);
}

TEST_F(ExpansionEndToEnd, DrivePrefixStandsForTheCurrentDirectory) {
    makeFile("memo.txt");
    const Outcome result = run({"/E", "c:memo.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.console;
    EXPECT_EQ(statusLines(result.console), std::vector<std::string>{convertedLine("C:memo.txt", "memo.txt", toEuc)});
    EXPECT_EQ(contentOf("memo.txt"), eucText);
}

TEST_F(ExpansionEndToEnd, AbsolutePathIsAFileName) {
    makeFile("abs/memo.txt");
    const std::string argument = (directory / "abs/memo.txt").string();
    const std::string shown = argument;  // as it is on disk
    const Outcome result = run({"/E", argument});
    EXPECT_EQ(result.exitCode, 0) << result.console;
    EXPECT_EQ(statusLines(result.console), std::vector<std::string>{convertedLine(shown, "memo.txt", toEuc)});
    EXPECT_EQ(contentOf("abs/memo.txt"), eucText);
}

TEST_F(ExpansionEndToEnd, NothingMatchedIsFileNotFound) {
    makeFile("memo.txt");
    fs::create_directories(directory / "folder.txt");
    for (const char* argument :
         {"*.doc", "missing/*.txt", "folder.txt", "memo.txt/x", "gone.txt", "missing/memo.txt"}) {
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

// Beside a parameter that matched, a name without a wildcard that names nothing is a typing
// mistake the user must see: its Skipped line shows it as typed, in the order of the parameters
// (also before the first parameter that matches), and the run's exit status stays. A wildcard
// that matches nothing stays silent; a link that loops is "Path not found.".
TEST_F(ExpansionEndToEnd, ANameThatNamesNothingBesideOneThatMatchesIsShownAsNotFound) {
    makeFile("memo.txt");
    makeFile("a.txt");
    ASSERT_EQ(symlink("loop", (directory / "loop").c_str()), 0);
    const std::vector<std::string> arguments = {"typo.txt",  "*.doc", "memo.txt",          "gone.txt",
                                                "missing/*", "loop",  "missing\\memo.txt", "a.txt"};
    std::vector<std::string> options = {"/E"};
    options.insert(options.end(), arguments.begin(), arguments.end());
    const Outcome result = run(options);
    EXPECT_EQ(result.exitCode, 0) << result.console;
    const std::vector<std::string> expected = {
        skippedLine("typo.txt", "typo.txt", "File not found."),          convertedLine("memo.txt", "memo.txt", toEuc),
        skippedLine("gone.txt", "gone.txt", "File not found."),          skippedLine("loop", "loop", "Path not found."),
        skippedLine("missing\\memo.txt", "memo.txt", "File not found."), convertedLine("a.txt", "a.txt", toEuc),
    };
    EXPECT_EQ(statusLines(result.console), expected);
    EXPECT_EQ(result.console.find("Error"), std::string::npos);

    // The dry run has a line for each of them, in the same order.
    options.insert(options.begin(), "/G");
    e2e::Invocation how;
    how.arguments = options;
    how.directory = directory;
    how.output = e2e::Output::file;
    const Outcome dry = e2e::runXel(how);
    EXPECT_EQ(dry.exitCode, 0) << dry.console;
    EXPECT_EQ(dry.output,
              "typo.txt\t-\t-\tFile not found.\n"
              "memo.txt\tEUC\tCR LF\tEUC already exists.\n"
              "gone.txt\t-\t-\tFile not found.\n"
              "loop\t-\t-\tPath not found.\n"
              "missing\\\\memo.txt\t-\t-\tFile not found.\n"
              "a.txt\tEUC\tCR LF\tEUC already exists.\n");

    // Alone, such names end the run with "File not found." as before, and no status line.
    const Outcome alone = run({"/E", "typo.txt", "gone.txt"});
    EXPECT_EQ(alone.exitCode, 2) << alone.console;
    EXPECT_TRUE(statusLines(alone.console) == std::vector<std::string>({"Error: File not found."})) << alone.console;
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

// An argument longer than a DOS command tail (127 bytes) is not cut on the host: its directory
// part is found in the whole of it, and only the shown directory is cut, to 67 characters. Cut
// at 127 first, the shown path would name another file (top/a.txt) or none in its directory.
TEST_F(ExpansionEndToEnd, TheDirectoryOfALongArgumentIsFoundInAllOfIt) {
    const std::string deep(130, 'd');
    const struct {
        std::string argument, shownDirectory;
    } cases[] = {
        {deep + "/a.txt", std::string(67, 'd')},
        {"top/" + deep + "/a.txt", "top/" + std::string(63, 'd')},
    };
    for (const auto& c : cases) {
        makeFile(c.argument);
        const Outcome result = run({"/E", c.argument});
        EXPECT_EQ(result.exitCode, 0) << result.console;
        const std::vector<std::string> expected = {convertedLine(c.shownDirectory + "a.txt", "a.txt", toEuc)};
        EXPECT_EQ(statusLines(result.console), expected) << c.argument;
        EXPECT_EQ(contentOf(c.argument), eucText);
    }
}

// A DOS directory search stopped at 256 matches; here a file left out without a word would be a
// failure reported as success, so all 300 are converted.
TEST_F(ExpansionEndToEnd, EveryMatchOfAWildcardIsProcessedBeyond256) {
    for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        makeFile(name);
    }
    const Outcome result = run({"/E", "*.txt"});
    EXPECT_EQ(result.exitCode, 0);
    const std::vector<std::string> lines = statusLines(result.console);
    ASSERT_EQ(lines.size(), 300u);
    EXPECT_EQ(lines.front(), convertedLine("f000.txt", "f000.txt", toEuc));
    EXPECT_EQ(lines[256], convertedLine("f256.txt", "f256.txt", toEuc));
    EXPECT_EQ(lines.back(), convertedLine("f299.txt", "f299.txt", toEuc));
    EXPECT_EQ(contentOf("f255.txt"), eucText);
    EXPECT_EQ(contentOf("f256.txt"), eucText);
    EXPECT_EQ(contentOf("f299.txt"), eucText);
}

}  // namespace
}  // namespace xel
