// The run before any file is touched: banner, usage, help pages, rejected options, the XEL
// variable and the /C rule, seen from outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_xel.h"

namespace xel {
namespace {

using testing::runXelBinary;
using testing::XelInvocation;
using testing::XelRun;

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
    "    /BJ   to JIS\n"
    "    /OJ   to Old-JIS                /7    7 bit mode\n"
    "    /NJ   to NEC-JIS                /P    Preserve file timestamp\n"
    "                                    /T    Use temporary file\n"
    "    /O    Output to stdout          /Z    Remove ^Z\n"
    "    /I    Input from stdin\n"
    "                                    /Q    Quiet mode\n"
    "    /M    Convert newline to CR LF  /QQ   Quieter mode\n"
    "    /U    Convert newline to LF\n"
    "    /MA   Convert newline to CR     /H    Show help\n"
    "                                    /HELP Show detailed help\n"
    "\n";

XelRun run(std::vector<std::string> parameters, std::optional<std::string> variable = std::nullopt,
           std::string input = "/dev/null") {
    XelInvocation invocation;
    invocation.parameters = std::move(parameters);
    invocation.xelVariable = std::move(variable);
    invocation.standardInput = std::move(input);
    invocation.standardOutput = "/dev/null";
    return runXelBinary(invocation);
}

// The help page ends with the memory line, whose figure varies.
void expectHelpPage(const XelRun& result, const std::string& page) {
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
    const XelRun result = run({});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.console, banner + "\n" + usage);
}

TEST(Usage, AFileNameOnlyInTheVariableIsNothingToDo) {
    const XelRun result = run({}, "/E B.TXT");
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
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("xel-help-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    {
        std::ofstream(directory / "A.TXT", std::ios::binary) << "\x88\x9f\n";
    }
    XelInvocation invocation;
    invocation.parameters = {"/E", "/H", "A.TXT"};
    invocation.standardOutput = "/dev/null";
    invocation.directory = directory;
    expectHelpPage(runXelBinary(invocation), shortHelp);
    EXPECT_EQ(testing::readWholeFile(directory / "A.TXT"), "\x88\x9f\n");
    std::filesystem::remove_all(directory);
}

TEST(Help, WithStandardInputFromAFile) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("xel-help-in-" + std::to_string(getpid()));
    { std::ofstream(file, std::ios::binary) << "\x88\x9f\n"; }
    XelInvocation invocation;
    invocation.parameters = {"/H"};
    invocation.standardInput = file.string();
    const XelRun result = runXelBinary(invocation);
    expectHelpPage(result, shortHelp);
    EXPECT_EQ(result.output, "");
    std::filesystem::remove(file);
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
        const XelRun result = run(c.parameters);
        EXPECT_EQ(result.exitCode, 255) << c.parameters.back();
        EXPECT_EQ(result.console, c.console) << c.parameters.back();
    }
}

TEST(RejectedOptions, FromTheVariable) {
    const XelRun result = run({"A.TXT"}, "/E /Y");
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.console, banner + "\nError: Invalid command line option: '/Y'\n");
    const XelRun ignored = run({"/C"}, "/Y");
    EXPECT_EQ(ignored.exitCode, 0) << "/C first: the variable is not read";
    EXPECT_EQ(ignored.console, banner + "\n" + usage);
}

TEST(RejectedOptions, VariableWithOddBytesLongWordsOrOnlySeparators) {
    EXPECT_EQ(run({}, "\t \x01\x1f ").exitCode, 0);
    EXPECT_EQ(run({}, std::string(5000, 'a')).exitCode, 0);
    EXPECT_EQ(run({}, "\xff\xfe \x82\xa0 \x80").exitCode, 0);
    const XelRun longOption = run({}, "/" + std::string(5000, 'Q'));
    EXPECT_EQ(longOption.exitCode, 255);
    EXPECT_NE(longOption.console.find("'/QQQQ"), std::string::npos);
}

}  // namespace
}  // namespace xel
