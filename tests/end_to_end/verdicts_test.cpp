// What xel decides for each file and how it says so: every verdict and early reason with the
// file left as it was or converted, the three display modes byte for byte, and names that hold
// blanks, Shift-JIS or UTF-8.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

const std::string sjisText = "\x88\x9f\x81\x40kanji\r\n";  // 亜, a full-width blank
const std::string eucText = "\xb0\xa1\xa1\xa1kanji\r\n";
const std::string jisText = "\x1b$B0!!!\x1b(Jkanji\r\n";
const std::string asciiText = "plain text\r\n";
const std::string binaryBytes = std::string(
                                    "\x7f"
                                    "ELF\x02\x01\x01\x00\x00\x00\x00\x00",
                                    12) +
                                "\x88\x9f";
const std::string ambiguousText = "\xe0\xa1\xe0\xa1\r\n";               // as good Shift-JIS as EUC
const std::string utf8Text = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n";  // 日本語

TEST(Verdicts, EachVerdictHasItsLineAndLeavesTheFileAsItShould) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> options;
        std::string line;
        std::string after;
    };
    const Case cases[] = {
        {"convert", sjisText, {"/E"}, " Converted: a.txt         (Shift-JIS to EUC)", eucText},
        {"convert from JIS",
         jisText,
         {"/S"},
         " Converted: a.txt         (JIS to Shift-JIS)",
         sjisText},
        {"no Kanji",
         asciiText,
         {"/E"},
         "   Skipped: a.txt         No KANJI code exists.",
         asciiText},
        {"binary",
         binaryBytes,
         {"/E"},
         "   Skipped: a.txt         May be binary file.",
         binaryBytes},
        {"already Shift-JIS",
         sjisText,
         {"/S"},
         "   Skipped: a.txt         Shift-JIS code already exists.",
         sjisText},
        {"already EUC", eucText, {"/E"}, "   Skipped: a.txt         EUC already exists.", eucText},
        {"already JIS",
         jisText,
         {"/J"},
         "   Skipped: a.txt         JIS code already exists.",
         jisText},
        {"ambiguous pairs",
         ambiguousText,
         {"/E"},
         "   Skipped: a.txt         Cannot identify KANJI code.",
         ambiguousText},
        {"already UTF-8",
         utf8Text,
         {"/W"},
         "   Skipped: a.txt         UTF-8 code already exists.",
         utf8Text},
        {"forced UTF-8 equals target",
         utf8Text,
         {"/IW", "/W"},
         "   Skipped: a.txt         Nothing to do.",
         utf8Text},
        {"forced code equals target",
         sjisText,
         {"/IS", "/S"},
         "   Skipped: a.txt         Nothing to do.",
         sjisText},
        {"forced JIS is written again",
         jisText,
         {"/IJ", "/BJ"},
         " Converted: a.txt         (JIS)",
         "\x1b$B0!!!\x1b(Bkanji\r\n"},
        {"forced code skips the binary test",
         binaryBytes,
         {"/IS", "/E"},
         " Converted: a.txt         (Shift-JIS to EUC)",
         std::string(binaryBytes, 0, 12) + "\xb0\xa1"},
        {"empty", "", {"/E"}, "   Skipped: a.txt         File is empty.", ""},
        // The first newline decides whether newlines are converted. A CR that ends a full first
        // block may be half of a CR LF that the block after it would complete: it decides nothing.
        {"CR ending a full first block",
         std::string(32767, 'a') + "\r",
         {"/U"},
         "   Skipped: a.txt         No KANJI code exists.",
         std::string(32767, 'a') + "\r"},
        {"CR ending a shorter file",
         std::string(32766, 'a') + "\r",
         {"/U"},
         " Converted: a.txt         (Ascii)",
         std::string(32766, 'a') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "a.txt", c.content);
        std::vector<std::string> arguments = c.options;
        arguments.push_back("a.txt");
        const Outcome outcome = convertFiles(directory, arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, runStart + c.line + "\n");
        EXPECT_EQ(readBytes(directory / "a.txt"), c.after);
        EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
    }
}

TEST(Verdicts, ReadOnlyFileIsSkippedUnlessTheTextGoesToStandardOutput) {
    ScratchDirectory directory;
    writeBytes(directory / "ro.txt", sjisText);
    chmod((directory / "ro.txt").c_str(), 0444);
    Outcome outcome = convertFiles(directory, {"/E", "ro.txt"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, runStart + "   Skipped: ro.txt        File is read only.\n");
    EXPECT_EQ(readBytes(directory / "ro.txt"), sjisText);

    Invocation how;
    how.arguments = {"/E", "/O", "ro.txt"};
    how.directory = directory.path();
    how.output = Output::file;
    outcome = runXel(how);
    EXPECT_EQ(outcome.console, runStart + " Converted: ro.txt        (Shift-JIS to EUC)\n");
    EXPECT_EQ(outcome.output, eucText);
    EXPECT_EQ(readBytes(directory / "ro.txt"), sjisText);
}

TEST(Verdicts, NamesThatAreNoRegularFileAreNotAFile) {
    ScratchDirectory directory;
    ASSERT_EQ(mkfifo((directory / "fifo.txt").c_str(), 0644), 0);
    const Outcome outcome = convertFiles(directory, {"/E", "fifo.txt", "/dev/null"});
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, runStart +
                                   "   Skipped: fifo.txt      Is not a file.\n"
                                   "   Skipped: /DEV/null          Is not a file.\n");
    struct stat status {};
    ASSERT_EQ(stat((directory / "fifo.txt").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST(Verdicts, WithStandardOutputNothingIsSkippedButTheEarlyReasons) {
    ScratchDirectory directory;
    writeBytes(directory / "1.txt", asciiText);
    writeBytes(directory / "2.txt", binaryBytes);
    writeBytes(directory / "3.txt", ambiguousText);
    writeBytes(directory / "4.txt", eucText);
    writeBytes(directory / "5.txt", "");
    Invocation how;
    how.arguments = {"/E", "/O", "?.txt"};
    how.directory = directory.path();
    how.output = Output::file;
    const Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0);
    // With the text on standard output, pairs as good Shift-JIS as EUC are taken for Shift-JIS.
    EXPECT_EQ(outcome.console, runStart +
                                   " Converted: 1.txt         (Ascii)\n"
                                   " Converted: 2.txt         (Binary)\n"
                                   " Converted: 3.txt         (Shift-JIS to EUC)\n"
                                   " Converted: 4.txt         (EUC)\n"
                                   "   Skipped: 5.txt         File is empty.\n");
    EXPECT_EQ(outcome.output,
              asciiText + binaryBytes + iconvOf(ambiguousText, "SHIFT_JIS", "EUC-JP") + eucText);
    EXPECT_EQ(readBytes(directory / "3.txt"), ambiguousText);
}

TEST(Verdicts, LargeFileIsJudgedByItsFirstChunk) {
    ScratchDirectory directory;
    std::string text(18 * 32768 + 100, 'a');  // one chunk of ASCII, then Kanji
    text += sjisText;
    writeBytes(directory / "big.txt", text);
    Outcome outcome = convertFiles(directory, {"/E", "big.txt"});
    EXPECT_EQ(outcome.console, runStart + "   Skipped: big.txt       No KANJI code exists.\n");
    EXPECT_TRUE(readBytes(directory / "big.txt") == text);
    EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));

    Invocation how;
    how.arguments = {"/E", "/O", "big.txt"};
    how.directory = directory.path();
    how.output = Output::file;
    outcome = runXel(how);
    EXPECT_EQ(outcome.console, runStart + " Converted: big.txt       (Ascii)\n");
    EXPECT_TRUE(outcome.output == text) << "copied, since no code was found in the first chunk";
}

// Two files, one converted and one skipped after its Converting line, in each display mode.
TEST(DisplayModes, LinesOfEachModeWithStandardErrorToAFile) {
    const std::string converted = " Converted: a.txt         (Shift-JIS to EUC)\n";
    const std::string skipped = "   Skipped: b.txt         No KANJI code exists.\n";
    struct Case {
        const char* option;
        std::string console;
    };
    const Case cases[] = {
        {"/D1", "Converting: a.txt         (Shift-JIS to EUC)\r" + converted +
                    "Converting: b.txt\r" + skipped},
        {"/D2", "Converting: a.txt         (Shift-JIS to EUC)\n" + converted +
                    "Converting: b.txt\n" + skipped},
        {"/D3", converted + skipped},
        {"/D0", converted + skipped},  // standard error is no console: results only, no CR
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        ScratchDirectory directory;
        writeBytes(directory / "a.txt", sjisText);
        writeBytes(directory / "b.txt", asciiText);
        const Outcome outcome = convertFiles(directory, {"/E", c.option, "a.txt", "b.txt"});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, runStart + c.console);
    }
}

TEST(DisplayModes, TerminalGivesOverwriteAndScrollWhenTheTextSharesIt) {
    ScratchDirectory directory;
    writeBytes(directory / "a.txt", sjisText);
    writeBytes(directory / "b.txt", asciiText);

    Invocation how;
    how.arguments = {"/E", "a.txt", "b.txt"};
    how.directory = directory.path();
    how.console = Console::terminal;
    Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.terminal, runStart +
                                    "Converting: a.txt         (Shift-JIS to EUC)\r"
                                    " Converted: a.txt         (Shift-JIS to EUC)\n"
                                    "Converting: b.txt\r"
                                    "   Skipped: b.txt         No KANJI code exists.\n");
    EXPECT_EQ(readBytes(directory / "a.txt"), eucText);

    how.arguments = {"/S", "/O", "a.txt", "b.txt"};
    how.output = Output::terminal;
    outcome = runXel(how);
    EXPECT_EQ(outcome.terminal, runStart + "Converting: a.txt         (EUC to Shift-JIS)\n" +
                                    sjisText +
                                    " Converted: a.txt         (EUC to Shift-JIS)\n"
                                    "Converting: b.txt         (Ascii)\n" +
                                    asciiText + " Converted: b.txt         (Ascii)\n");
    EXPECT_EQ(readBytes(directory / "a.txt"), eucText);
}

TEST(DisplayModes, QuietShowsNoStatusLine) {
    ScratchDirectory directory;
    writeBytes(directory / "a.txt", sjisText);
    Outcome outcome = convertFiles(directory, {"/E", "/D1", "/Q", "a.txt"});
    EXPECT_EQ(outcome.console, banner);
    EXPECT_EQ(readBytes(directory / "a.txt"), eucText);
    outcome = convertFiles(directory, {"/S", "/QQ", "a.txt"});
    EXPECT_EQ(outcome.console, "");
    EXPECT_EQ(readBytes(directory / "a.txt"), sjisText);
}

TEST(Names, BlanksShiftJisAndUtf8InNames) {
    ScratchDirectory directory;
    const std::string sjisName = "\x83\x65\x83\x58\x83\x67.txt";  // テスト in Shift-JIS
    const std::string utf8Name = "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.txt";  // テスト in UTF-8
    for (const std::string& name : {std::string("my file.txt"), sjisName, utf8Name}) {
        writeBytes(directory / name, sjisText);
    }
    fs::create_directory(directory / "sub dir");
    writeBytes(directory / "sub dir" / sjisName, sjisText);
    const Outcome outcome =
        convertFiles(directory, {"/E", "my file.txt", sjisName, utf8Name, "sub dir/*.txt"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, runStart +
                                   " Converted: my file.txt   (Shift-JIS to EUC)\n"
                                   " Converted: " +
                                   sjisName +
                                   "    (Shift-JIS to EUC)\n"
                                   " Converted: " +
                                   utf8Name +
                                   " (Shift-JIS to EUC)\n"
                                   " Converted: SUB DIR/" +
                                   sjisName + "    (Shift-JIS to EUC)\n");
    for (const fs::path& path : {directory / "my file.txt", directory / sjisName,
                                 directory / utf8Name, directory / "sub dir" / sjisName}) {
        EXPECT_EQ(readBytes(path), eucText) << path;
    }
}

}  // namespace
}  // namespace xel::e2e
