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

const std::string banner = "XEL - Morvel  Version 1.9\nCopyright (C) 2026 The XEL developers\n";
const std::string usage =
    "Usage: XEL [options] filenames [options]\n"
    "       XEL /H for help, XEL /HELP for detailed help\n";

const std::string shortHelp =
    banner + "\n" +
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

const std::string detailedHelp =
    banner + "\n" +
    "Usage: XEL [options] filenames [options]\n"
    "Options are:\n"
    "    /S    to Shift-JIS              /IS   Input KANJI code is Shift-JIS\n"
    "    /E    to EUC                    /IE   Input KANJI code is EUC\n"
    "    /J    to JIS                    /IJ   Input KANJI code is JIS\n"
    "    /W    to UTF-8                  /IW   Input KANJI code is UTF-8\n"
    "    /BJ   to JIS\n"
    "    /OJ   to Old-JIS                /7    7 bit mode\n"
    "    /NJ   to NEC-JIS                /P    Preserve file timestamp\n"
    "                                    /R    Replace what cannot be converted\n"
    "                                    /T    Use temporary file\n"
    "    /O    Output to stdout          /Z    Remove ^Z\n"
    "    /I    Input from stdin\n"
    "                                    /Q    Quiet mode\n"
    "    /M    Convert newline to CR LF  /QQ   Quieter mode\n"
    "    /U    Convert newline to LF\n"
    "    /MA   Convert newline to CR     /H    Show help\n"
    "                                    /HELP Show detailed help\n"
    "\n";

Outcome run(std::vector<std::string> arguments, std::optional<std::string> variable = std::nullopt) {
    Invocation how;
    how.arguments = std::move(arguments);
    how.xelVariable = std::move(variable);
    return e2e::runXel(how);
}

// The help page ends with the memory line, whose figure varies.
void expectHelpPage(const Outcome& result, const std::string& page) {
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_GE(result.console.size(), page.size());
    EXPECT_EQ(result.console.substr(0, page.size()), page);
    const std::string memoryLine = result.console.substr(page.size());
    EXPECT_EQ(memoryLine.rfind("Available memory ", 0), 0u) << memoryLine;
    EXPECT_EQ(memoryLine.substr(memoryLine.size() - 7), " bytes\n") << memoryLine;
    const std::string figure = memoryLine.substr(17, memoryLine.size() - 17 - 7);
    EXPECT_FALSE(figure.empty());
    EXPECT_EQ(figure.find_first_not_of("0123456789"), std::string::npos) << figure;
    EXPECT_NE(figure[0], '0');
}

TEST(Usage, NoParametersAtTheConsoleShowTheUsageLines) {
    const Outcome result = run({});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.console, banner + "\n" + usage);
}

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
    const Outcome ignored = run({"/C"}, "/Y");
    EXPECT_EQ(ignored.exitCode, 0) << "/C first: the variable is not read";
    EXPECT_EQ(ignored.console, banner + "\n" + usage);
}

TEST(RejectedOptions, VariableWithOddBytesLongWordsOrOnlySeparators) {
    EXPECT_EQ(run({}, "\t \x01\x1f ").exitCode, 0);
    EXPECT_EQ(run({}, std::string(5000, 'a')).exitCode, 0);
    EXPECT_EQ(run({}, "\xff\xfe \x82\xa0 \x80").exitCode, 0);
    const Outcome longOption = run({}, "/" + std::string(5000, 'Q'));
    EXPECT_EQ(longOption.exitCode, 255);
    EXPECT_NE(longOption.console.find("'/QQQQ"), std::string::npos);
}

}  // namespace
}  // namespace xel
