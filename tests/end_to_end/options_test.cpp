// The run before any file is touched: banner, usage, help pages, rejected options, the XEL
// variable and the /C rule, seen from outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "end_to_end/xel_process.h"

namespace xel {
namespace {

using e2e::Invocation;
using e2e::Outcome;
using e2e::ScratchDirectory;

// Opens both help pages, is the whole answer to --version, and precedes the error for a rejected
// option unless /QQ is given. It ends after its second line; the empty line that follows on the
// console is added in each expectation, since --version prints none.
const std::string banner = "XEL - Morvel  Version 1.9\nCopyright (C) 2026 The XEL developers\n";
const std::string usage =
    "Usage: XEL [options] filenames [options]\n"
    "       XEL /H for help, XEL /HELP for detailed help\n";

// Built from banner while the globals are set up, which runs in the order of declaration within a
// file, so banner has to stay above both pages. The page stops before the memory line, which
// expectHelpText checks apart.
const std::string shortHelp = banner + "\n" +
                              "Usage: XEL [options] filenames [options]\n"
                              "Options are:\n"
                              "    /S   to Shift-JIS\n"
                              "    /E   to EUC\n"
                              "    /J   to JIS\n"
                              "    /W   to UTF-8\n"
                              "    /7   7 bit mode\n"
                              "    /Ix  Input KANJI code\n"
                              "    /O   Output to stdout\n"
                              "    /I   Input from stdin\n"
                              "    /M,U Type of newline code\n"
                              "    /H   Show this help\n"
                              "\n";

const std::string detailedHelp = banner + "\n" +
                                 "Usage: XEL [options] filenames [options]\n"
                                 "Options are:\n"
                                 "    /S    to Shift-JIS              /IS   Input KANJI code is Shift-JIS\n"
                                 "    /E    to EUC                    /IE   Input KANJI code is EUC\n"
                                 "    /J    to JIS                    /IJ   Input KANJI code is JIS\n"
                                 "    /W    to UTF-8                  /IW   Input KANJI code is UTF-8\n"
                                 "    /W16  to UTF-16LE               /IW16 Input KANJI code is UTF-16\n"
                                 "    /W16B to UTF-16BE               /WB   to UTF-8 with byte order mark\n"
                                 "    /BJ   to JIS\n"
                                 "    /OJ   to Old-JIS                /7    7 bit mode\n"
                                 "    /NJ   to NEC-JIS                /P    Preserve file timestamp\n"
                                 "    /JF   Decode to JIS forms       /R    Replace what cannot be converted\n"
                                 "                                    /T    Use temporary file\n"
                                 "    /O    Output to stdout          /Z    Remove ^Z\n"
                                 "    /I    Input from stdin\n"
                                 "                                    /Q    Quiet mode\n"
                                 "    /M    Convert newline to CR LF  /QQ   Quieter mode\n"
                                 "    /U    Convert newline to LF\n"
                                 "    /MA   Convert newline to CR     /H    Show help\n"
                                 "                                    /HELP Show detailed help\n"
                                 "    /O-   Convert files in place    /IA   Input KANJI code is detected\n"
                                 "    /I-   No input from stdin       /8    8 bit mode\n"
                                 "    /N    Keep newlines             /R-   Convert only what converts whole\n"
                                 "    /L    Newlines of every file    /T-   No temporary file\n"
                                 "    /L-   Newline where it differs  /P-   Time of the conversion\n"
                                 "    /G    Show what would be done   /Z-   Keep ^Z\n"
                                 "    /THn  n threads, 1 to 64        /Q-   Show status lines\n"
                                 "    /D0   Display mode by outputs   /D1   Overwrite display\n"
                                 "    /D2   Scroll display            /D3   Results only\n"
                                 "    /C    Ignore XEL (first word)   /?    Show help\n"
                                 "                                    /JF-  Keep the Microsoft forms\n"
                                 "\n";

// For runs that need no files: no directory is set, and tests with files of their own fill in an
// Invocation themselves. The default nullopt passes on no XEL value, which differs from an empty
// string.
Outcome run(std::vector<std::string> arguments, std::optional<std::string> variable = std::nullopt,
            e2e::Output output = e2e::Output::devNull) {
    Invocation how;
    how.arguments = std::move(arguments);
    how.xelVariable = std::move(variable);
    how.output = output;
    return e2e::runXel(how);
}

// The help page ends with the memory line, whose figure varies.
void expectHelpText(const std::string& text, const std::string& page) {
    // Has to stop the check here, because substr throws std::out_of_range when the text is shorter
    // than page. ASSERT leaves only this function; the calling test goes on.
    ASSERT_GE(text.size(), page.size());
    EXPECT_EQ(text.substr(0, page.size()), page);
    const std::string memoryLine = text.substr(page.size());
    // With a start position of 0, rfind can match only at the beginning, so this tests a prefix.
    EXPECT_EQ(memoryLine.rfind("Available memory ", 0), 0u) << memoryLine;
    EXPECT_EQ(memoryLine.substr(memoryLine.size() - 7), " bytes\n") << memoryLine;
    // 17 is the length of "Available memory " and 7 that of " bytes\n". For "Available memory 640
    // bytes\n", 27 characters, this takes 27 - 17 - 7 = 3 characters from position 17, which gives
    // "640".
    const std::string figure = memoryLine.substr(17, memoryLine.size() - 17 - 7);
    EXPECT_FALSE(figure.empty());
    EXPECT_EQ(figure.find_first_not_of("0123456789"), std::string::npos) << figure;
    EXPECT_NE(figure[0], '0');
}

void expectHelpPage(const Outcome& result, const std::string& page) {
    EXPECT_EQ(result.exitCode, 0);
    expectHelpText(result.console, page);
}

TEST(Usage, NoParametersAtTheConsoleShowTheUsageLines) {
    const Outcome result = run({});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.console, banner + "\n" + usage);
}

// The console is the same as for a run without any words: /E from the variable is accepted, but
// its B.TXT does not count as a file to convert.
TEST(Usage, AFileNameOnlyInTheVariableIsNothingToDo) {
    const Outcome result = run({}, "/E B.TXT");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.console, banner + "\n" + usage);
}

TEST(Help, ShortPageForHAndQuestionMark) {
    for (const char* word : {"/H", "/?", "-h", "/h"}) expectHelpPage(run({word}), shortHelp);
}

TEST(Help, DetailedPage) {
    for (const char* word : {"/HELP", "/help", "-Help"}) expectHelpPage(run({word}), detailedHelp);
}

// /QQ drops the banner from the error for a rejected option, yet the help page keeps it. The last
// run takes /HELP from the variable, so help can be asked for there as well.
TEST(Help, QuietOptionsDoNotHideIt) {
    expectHelpPage(run({"/Q", "/H"}), shortHelp);
    expectHelpPage(run({"/QQ", "/H"}), shortHelp);
    expectHelpPage(run({"/QQ"}, "/HELP"), detailedHelp);
}

TEST(Help, WithFileNamesConvertsNothing) {
    ScratchDirectory directory;
    e2e::writeBytes(directory / "A.TXT", "\x88\x9f\n");
    Invocation how;
    how.arguments = {"/E", "/H", "A.TXT"};
    how.directory = directory.path();
    expectHelpPage(e2e::runXel(how), shortHelp);
    EXPECT_EQ(e2e::readBytes(directory / "A.TXT"), "\x88\x9f\n");
}

// Standard output is captured here to show that /H writes its page to the console and leaves
// nothing in the output, even when input comes from a file.
TEST(Help, WithStandardInputFromAFile) {
    ScratchDirectory directory;
    e2e::writeBytes(directory / "in.txt", "\x88\x9f\n");
    Invocation how;
    how.arguments = {"/H"};
    how.input = e2e::Input::file;
    how.inputFile = directory / "in.txt";
    how.output = e2e::Output::file;
    const Outcome result = e2e::runXel(how);
    expectHelpPage(result, shortHelp);
    EXPECT_EQ(result.output, "");
}

// The message repeats the word as typed, so /s- stays in lower case. /Q keeps the banner and its
// empty line, /QQ removes both. A file name before the bad word changes nothing, and a lone - or /
// counts as an option without a letter and is rejected too.
TEST(RejectedOptions, BannerBlankLineAndTheQuotedWord) {
    struct Case {
        std::vector<std::string> parameters;
        std::string console;
    } cases[] = {
        {{"/X"}, banner + "\nError: Invalid command line option: '/X'\n"},
        {{"/Q", "/X"}, banner + "\nError: Invalid command line option: '/X'\n"},
        {{"/QQ", "/X"}, "Error: Invalid command line option: '/X'\n"},
        {{"A.TXT", "/s-"}, banner + "\nError: Invalid command line option: '/s-'\n"},
        {{"-"}, banner + "\nError: Invalid command line option: '-'\n"},
        {{"/"}, banner + "\nError: Invalid command line option: '/'\n"},
    };
    for (const Case& c : cases) {
        const Outcome result = run(c.parameters);
        EXPECT_EQ(result.exitCode, 255) << c.parameters.back();
        EXPECT_EQ(result.console, c.console) << c.parameters.back();
    }
}

TEST(RejectedOptions, FromTheVariable) {
    const Outcome result = run({"A.TXT"}, "/E /Y");
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.console, banner + "\nError: Invalid command line option: '/Y'\n");
    // With /C the bad /Y is never reached, and as no file name is given the run ends with the
    // usage lines.
    const Outcome ignored = run({"/C"}, "/Y");
    EXPECT_EQ(ignored.exitCode, 0) << "/C first: the variable is not read";
    EXPECT_EQ(ignored.console, banner + "\n" + usage);
}

// Words without a leading / or - are taken as file names, which the variable cannot supply, so
// control bytes, a word of 5000 letters and bytes above 0x7f all end with 0.
TEST(RejectedOptions, VariableWithOddBytesLongWordsOrOnlySeparators) {
    EXPECT_EQ(run({}, "\t \x01\x1f ").exitCode, 0);
    EXPECT_EQ(run({}, std::string(5000, 'a')).exitCode, 0);
    EXPECT_EQ(run({}, "\xff\xfe \x82\xa0 \x80").exitCode, 0);
    // /Q and /QQ are valid, but a longer row of Q is rejected as one word. Only its start is
    // searched for, which leaves open how much of it the message repeats.
    const Outcome longOption = run({}, "/" + std::string(5000, 'Q'));
    EXPECT_EQ(longOption.exitCode, 255);
    EXPECT_NE(longOption.console.find("'/QQQQ"), std::string::npos);
}

// Nearly as many words as one exec can pass here (a string of at most 128 KiB): 65,532 file
// names of one byte, ignored, then a rejected word. Every word is reached and the run ends with
// the last one; the bound is generous.
TEST(RejectedOptions, LastOfTheMostWordsAVariableCanHold) {
    // The loop adds 65,532 * 2 = 131,064 bytes and /X two more. With "XEL=" in front and the
    // ending null, the environment string takes 131,071 bytes, one below the limit of 131,072, so
    // another "a " would make exec refuse it.
    std::string variable;
    for (int word = 1; word <= 65'532; ++word) variable += "a ";
    variable += "/X";
    Invocation how;
    how.arguments = {"A.TXT"};
    how.xelVariable = variable;
    how.timeout = std::chrono::seconds(60);
    const Outcome result = e2e::runXel(how);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.console, banner + "\nError: Invalid command line option: '/X'\n");
}

// --help and --version answer on standard output, whatever other words (and the variable) say;
// only the exact words count, only on the command line, and not after "--".
TEST(CommandLineWords, HelpAndVersionOnStandardOutput) {
    // Of the two words the first decides: --version before --help prints the banner alone. /X on
    // the command line and /Y in the variable, which end other runs with 255, are passed over
    // here.
    struct Case {
        std::vector<std::string> parameters;
        std::optional<std::string> variable;
        bool detailedHelpShown;  // else the banner alone
    } cases[] = {
        {{"--help"}, std::nullopt, true},
        {{"--version"}, std::nullopt, false},
        {{"/QQ", "/X", "A.TXT", "--help"}, std::nullopt, true},
        {{"--version"}, "/Y /QQ", false},
        {{"--version", "--help"}, std::nullopt, false},
        {{"/H", "--help", "--"}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        const Outcome result = run(c.parameters, c.variable, e2e::Output::pipe);
        SCOPED_TRACE(c.parameters.front() + " ... " + c.parameters.back());
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.console, "") << "nothing on standard error";
        if (c.detailedHelpShown) {
            expectHelpText(result.output, detailedHelp);
        } else {
            EXPECT_EQ(result.output, banner);
        }
    }
}

// The lower-case words count only on the command line; in the variable they are unknown options.
// After -- the word --help is a file name, and exit code 2 relies on no such file being there. A
// -- with nothing after it leaves no names, so the usage lines appear.
TEST(CommandLineWords, OtherSpellingsStayWhatTheyWere) {
    struct Case {
        std::vector<std::string> parameters;
        std::optional<std::string> variable;
        int exitCode;
        std::string console;
    } cases[] = {
        {{"--HELP"}, std::nullopt, 255, banner + "\nError: Invalid command line option: '--HELP'\n"},
        {{"--Version"}, std::nullopt, 255, banner + "\nError: Invalid command line option: '--Version'\n"},
        {{"A.TXT"}, "--help", 255, banner + "\nError: Invalid command line option: '--help'\n"},
        {{"A.TXT"}, "--", 255, banner + "\nError: Invalid command line option: '--'\n"},
        {{"--", "--help"}, std::nullopt, 2, banner + "\nError: File not found.\n"},
        {{"--"}, std::nullopt, 0, banner + "\n" + usage},
    };
    for (const Case& c : cases) {
        const Outcome result = run(c.parameters, c.variable, e2e::Output::pipe);
        SCOPED_TRACE(c.parameters.back());
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.console, c.console);
        EXPECT_EQ(result.output, "");
    }
}

// A reader that leaves early is a normal end, as for converted text; a full standard output is
// "Disk full."; a run started without standard output has nowhere to show the page, which is
// error 6, as for converted text.
TEST(CommandLineWords, HelpOnAnUnwillingStandardOutput) {
    // 30 bytes end inside the banner's second line (the first takes 26), so even the short
    // --version answer is cut. The cast of -1 gives the largest std::size_t, a count that no page
    // reaches. The errors follow an empty line, without the banner.
    struct Case {
        const char* what;
        e2e::Output output;
        std::size_t readerKeeps;
        std::vector<int> closedHandles;
        int exitCode;
        std::string console;
    } cases[] = {
        {"reader leaves", e2e::Output::pipe, 30, {}, 0, ""},
        {"reader gone", e2e::Output::pipe, 0, {}, 0, ""},
        {"full", e2e::Output::devFull, static_cast<std::size_t>(-1), {}, 101, "\nError: Disk full.\n"},
        {"closed", e2e::Output::devNull, static_cast<std::size_t>(-1), {1}, 6, "\nError: DOS error.\n"},
    };
    for (const Case& c : cases) {
        for (const char* word : {"--help", "--version"}) {
            Invocation how;
            how.arguments = {word};
            how.output = c.output;
            how.readerKeeps = c.readerKeeps;
            how.closedHandles = c.closedHandles;
            const Outcome result = e2e::runXel(how);
            SCOPED_TRACE(std::string(c.what) + " " + word);
            // Writing to a pipe without a reader raises SIGPIPE, which by default ends the
            // process; 0 shows that the run reached its own exit instead.
            EXPECT_EQ(result.signal, 0);
            EXPECT_EQ(result.exitCode, c.exitCode);
            EXPECT_EQ(result.console, c.console);
        }
    }
}

// After "--" a word that looks like an option is a file name: "-S" names a file, "/S" an
// absolute path (which matches nothing and is passed over), so the target stays EUC.
TEST(CommandLineWords, DoubleDashMakesTheRestFileNames) {
    ScratchDirectory directory;
    const std::string sjis = "\x88\x9f\n", euc = "\xb0\xa1\n";
    for (const char* name : {"-S", "-e.txt", "plain.txt"}) e2e::writeBytes(directory / name, sjis);
    Invocation how;
    // The full path of plain.txt starts with a slash like /S but names a file that exists, so it
    // is converted. The exit code stays 0 although /S matches nothing, while a missing name given
    // alone ends with 2 above.
    how.arguments = {"/E", "--", "-S", "/S", "-e.txt", (directory / "plain.txt").string()};
    how.directory = directory.path();
    const Outcome result = e2e::runXel(how);
    EXPECT_EQ(result.exitCode, 0) << result.console;
    for (const char* name : {"-S", "-e.txt", "plain.txt"}) {
        EXPECT_EQ(e2e::readBytes(directory / name), euc) << name;
    }
}

}  // namespace
}  // namespace xel
