/*
 * Runs the option parser over chosen XEL values and command lines and checks the settings, file
 * arguments and rejected words that result. Most tests go through parse, which resets the global
 * settings, records the command line, redirects the standard handles and turns a RunEnd exception
 * into plain data. The settings stay in force after it returns, so a test reads them before its
 * next parse. Tests that depend on what the handles are connected to set up their own
 * redirections. The rest check the display mode, the splitting of very long variables and the
 * upper-casing of Shift-JIS text.
 */
#include "driver/options.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "convert/jis_output.h"
#include "driver/help.h"
#include "driver/run_settings.h"
#include "platform/environment.h"
#include "report/messages.h"
#include "report/run_end.h"
#include "support/redirect.h"
#include "support/scratch_directory.h"
#include "support/settings_for_tests.h"

namespace xel {
namespace {

using testing::Redirect;
using testing::ScratchDirectory;

// Runs parseOptions over an XEL value and command-line parameters, with standard input and
// output on /dev/null (a character device, as a console would be). Returns the file arguments
// listed, or the exit code and the rejected word when the words end the run.
struct Parse {
    // Empty when parseOptions returned normally; otherwise the exit code carried by the RunEnd,
    // 255 for a rejected word.
    std::optional<int> endedWith;
    // What the parse wrote to standard error, the banner included.
    std::string console;
    // Its positions count the parameters from 1, the program name being 0: for /S A.TXT the list
    // is {2}. It stays empty when the run ended early.
    FileArgumentList files;
    ShortString rejected;
};

// No value for environment removes XEL, while an empty string sets it to an empty value; these are
// two different cases for the parser. XEL is unset again on return, so a value does not leak into
// the next test.
Parse parse(std::optional<std::string> environment, std::vector<std::string> parameters) {
    // Without this reset, fields set by the words of an earlier call would still be there and a
    // check could pass for the wrong reason.
    settingsForTests() = RunSettings{};
    if (environment) {
        setenv("XEL", environment->c_str(), 1);
    } else {
        unsetenv("XEL");
    }
    // Static, so that the words and the pointers to them outlive the call: findCommandLineRequest
    // is asked about this command line after parse has returned. The next call replaces them.
    static std::vector<std::string> storage;
    static std::vector<char*> argv;
    storage = parameters;
    storage.insert(storage.begin(), "xel");
    argv.clear();
    // The pointers are taken only once storage has its final size. An insertion after this could
    // move the strings and leave argv pointing at freed memory.
    for (std::string& word : storage) argv.push_back(word.data());
    // Ends the array with a null pointer as main's argv does; the count passed on does not include
    // it.
    argv.push_back(nullptr);
    recordCommandLine(static_cast<int>(storage.size()), argv.data());

    Redirect input(0, "/dev/null", O_RDONLY);
    Redirect output(1, "/dev/null", O_WRONLY);
    // Without a path the redirection goes to a temporary file, whose text is read back below while
    // the redirection still stands.
    Redirect console(2);
    Parse result;
    // The parser ends a run by throwing. Catching it here lets a test look at the exit code and
    // the word instead of being aborted.
    try {
        result.files = parseOptions();
    } catch (const RunEnd& end) {
        result.endedWith = end.exitCode;
        result.rejected = end.rejectedWord;
    }
    result.console = console.text();
    unsetenv("XEL");
    return result;
}

// The rows mix the two option signs and upper and lower case, since neither may make a difference.
// Each word is parsed by itself from default settings.
TEST(Options, EachNameSetsItsField) {
    struct Case {
        const char* word;
        // A lambda without captures converts to this plain function pointer. It reads the global
        // settings when it is called, so it must be called after the parse.
        bool (*holds)();
    } cases[] = {
        {"/S", [] { return runSettings.outputCode == 1; }},
        {"-e", [] { return runSettings.outputCode == 2; }},
        {"/j",
         [] {
             // In ISO-2022-JP, ESC $ B switches to the 1983 kanji set and ESC ( J back to JIS
             // Roman. The JIS options share output code 3 and differ only in this pair of
             // sequences.
             return runSettings.outputCode == 3 && runSettings.jisKanjiIn == escapeWord('$', 'B') &&
                    runSettings.jisKanjiOut == escapeWord('(', 'J');
         }},
        {"/OJ",
         [] {
             // ESC $ @ is the sequence of the older 1978 kanji set; the way back is the same as
             // for /J.
             return runSettings.outputCode == 3 && runSettings.jisKanjiIn == escapeWord('$', '@') &&
                    runSettings.jisKanjiOut == escapeWord('(', 'J');
         }},
        {"/BJ",
         [] {
             return runSettings.outputCode == 3 && runSettings.jisKanjiIn == escapeWord('$', 'B') &&
                    runSettings.jisKanjiOut == escapeWord('(', 'B');
         }},
        {"-nj",
         [] {
             // The first argument is 0 because these two sequences have a single letter after the
             // escape, K and H, where the others have two.
             return runSettings.outputCode == 3 && runSettings.jisKanjiIn == escapeWord(0, 'K') &&
                    runSettings.jisKanjiOut == escapeWord(0, 'H');
         }},
        {"/IS", [] { return runSettings.inputCodeForced == 1 && runSettings.inputCode == 1; }},
        {"/IE", [] { return runSettings.inputCodeForced == 1 && runSettings.inputCode == 2; }},
        {"/IJ", [] { return runSettings.inputCodeForced == 1 && runSettings.inputCode == 3; }},
        {"/iw", [] { return runSettings.inputCodeForced == 1 && runSettings.inputCode == 7; }},
        {"/W", [] { return runSettings.outputCode == 7; }},
        {"-w", [] { return runSettings.outputCode == 7; }},
        {"/WB", [] { return runSettings.outputCode == 7 && runSettings.utf8ByteOrderMark == 1; }},
        {"/w16", [] { return runSettings.outputCode == 8; }},
        {"-W16B", [] { return runSettings.outputCode == 9; }},
        {"/IW16", [] { return runSettings.inputCodeForced == 1 && runSettings.inputCode == 8; }},
        {"/JF", [] { return runSettings.jisForms == 1; }},
        {"/R", [] { return runSettings.replaceUnconvertible == 1; }},
        {"/M", [] { return runSettings.newlineMode == 1; }},
        {"/U", [] { return runSettings.newlineMode == 2; }},
        {"/MA", [] { return runSettings.newlineMode == 3; }},
        {"/L", [] { return runSettings.newlineAlways == 1; }},
        {"/T", [] { return runSettings.useTempFile == 1; }},
        {"/7", [] { return runSettings.sevenBit == 1; }},
        {"/P", [] { return runSettings.preserveTimestamp == 1; }},
        {"/Z", [] { return runSettings.removeCtrlZ == 1; }},
        {"/Q", [] { return runSettings.quiet == 1 && runSettings.quieter == 0; }},
        {"/QQ", [] { return runSettings.quiet == 1 && runSettings.quieter == 1; }},
        {"/O", [] { return runSettings.outputToStdout == 1; }},
        // The display mode is in force once the options are decided: standard error is a file here.
        {"/D1", [] { return runSettings.displayMode == displayOverwrite; }},
        {"/D2", [] { return runSettings.displayMode == displayScroll; }},
        {"/D3", [] { return runSettings.displayMode == displayResultsOnly; }},
        {"/C", [] { return runSettings.outputCode == 1; }},
    };
    for (const Case& c : cases) {
        const Parse result = parse(std::nullopt, {c.word, "A.TXT"});
        EXPECT_FALSE(result.endedWith) << c.word;
        EXPECT_TRUE(c.holds()) << c.word;
        // The option is parameter 1 and the file parameter 2, so this also shows that the option
        // word was not taken for a file name.
        EXPECT_EQ(result.files.positions, std::vector<int>{2}) << c.word;
    }
}

// Each pair has to leave the fields as the second word wants them, including side fields of the
// first: /WB sets the byte order mark, and /W, /BJ or /W16 after it clears it. /D0 hands the
// choice back to the handles, and as parse sends standard error to a file, the result is
// displayResultsOnly.
TEST(Options, LaterWordsUndoEarlierOnes) {
    struct Case {
        std::vector<std::string> words;
        bool (*holds)();
    } cases[] = {
        {{"/IS", "/IA"}, [] { return runSettings.inputCodeForced == 0 && runSettings.inputCode == 5; }},
        {{"/O", "/O-"}, [] { return runSettings.outputToStdout == 0; }},
        {{"/M", "/N"}, [] { return runSettings.newlineMode == 0; }},
        {{"/L", "/L-"}, [] { return runSettings.newlineAlways == 0; }},
        {{"/T", "/T-"}, [] { return runSettings.useTempFile == 0; }},
        {{"/7", "/8"}, [] { return runSettings.sevenBit == 0; }},
        {{"/P", "/P-"}, [] { return runSettings.preserveTimestamp == 0; }},
        {{"/Z", "/Z-"}, [] { return runSettings.removeCtrlZ == 0; }},
        {{"/QQ", "/Q-"}, [] { return runSettings.quiet == 0 && runSettings.quieter == 0; }},
        {{"/D2", "/D0"}, [] { return runSettings.displayMode == displayResultsOnly; }},  // from the handles
        {{"/NJ", "/J"}, [] { return runSettings.jisKanjiIn == escapeWord('$', 'B'); }},
        {{"/NJ", "/S"}, [] { return runSettings.outputCode == 1; }},
        {{"/W", "/E"}, [] { return runSettings.outputCode == 2; }},
        {{"/E", "/W"}, [] { return runSettings.outputCode == 7; }},
        {{"/IW", "/IA"}, [] { return runSettings.inputCodeForced == 0 && runSettings.inputCode == 5; }},
        {{"/IW", "/IS"}, [] { return runSettings.inputCodeForced == 1 && runSettings.inputCode == 1; }},
        {{"/R", "/R-"}, [] { return runSettings.replaceUnconvertible == 0; }},
        {{"/JF", "/JF-"}, [] { return runSettings.jisForms == 0; }},
        {{"/WB", "/W"}, [] { return runSettings.outputCode == 7 && runSettings.utf8ByteOrderMark == 0; }},
        {{"/WB", "/BJ"}, [] { return runSettings.outputCode == 3 && runSettings.utf8ByteOrderMark == 0; }},
        {{"/S", "/WB"}, [] { return runSettings.outputCode == 7 && runSettings.utf8ByteOrderMark == 1; }},
        {{"/WB", "/W16"}, [] { return runSettings.outputCode == 8 && runSettings.utf8ByteOrderMark == 0; }},
        {{"/W", "/H"}, [] { return runSettings.outputCode == 4; }},
    };
    for (Case& c : cases) {
        // A file argument is needed: with none, the output code chosen by the words is replaced by
        // 5, the usage lines, as happens to /E in FileNamesInTheVariableAreIgnored.
        c.words.push_back("A.TXT");
        EXPECT_FALSE(parse(std::nullopt, c.words).endedWith);
        EXPECT_TRUE(c.holds()) << c.words[0] << " " << c.words[1];
    }
}

// Near misses of real options: a letter too many, a minus where the option takes none, a number
// out of range, a bare sign, a blank inside the word. A valid file name before the word does not
// save the run.
TEST(Options, UnknownWordsAreRejectedAsTyped) {
    for (const char* word :
         {"/HE", "/D4", "/SZ", "/s-", "/7-", "/", "-", "/X", "/SS", "/h elp", "/W-", "/RR", "/IU", "/UTF8", "/I W"}) {
        const Parse result = parse(std::nullopt, {"A.TXT", word});
        // An empty optional is unequal to any number, so a word that is wrongly accepted fails
        // here as well.
        EXPECT_EQ(result.endedWith, 255) << word;
        EXPECT_EQ(result.rejected.view(), word);
        EXPECT_NE(result.console.find("XEL - Morvel  Version 1.9\n"), std::string::npos) << word;
    }
}

// Words take effect in order, so /QQ is already in force when /X is refused and nothing is
// written. /Q alone is not enough to hide the banner.
TEST(Options, QuieterBeforeARejectedWordHidesTheBanner) {
    EXPECT_EQ(parse(std::nullopt, {"/QQ", "/X"}).console, "");
    EXPECT_NE(parse(std::nullopt, {"/Q", "/X"}).console, "");
}

TEST(Options, EnvironmentWordsComeFirstAndTheCommandLineWins) {
    // The variable's words are taken before the command line, so /S replaces /E, while /Q stays
    // because no later word contradicts it.
    parse("/E /Q", {"/S", "A.TXT"});
    EXPECT_EQ(runSettings.outputCode, 1);
    EXPECT_EQ(runSettings.quiet, 1);
    parse("/W /r /iw", {"A.TXT"});
    EXPECT_EQ(runSettings.outputCode, 7);
    EXPECT_EQ(runSettings.replaceUnconvertible, 1);
    EXPECT_EQ(runSettings.inputCode, 7);
    parse("/W /R", {"/S", "/R-", "A.TXT"});
    EXPECT_EQ(runSettings.outputCode, 1);
    EXPECT_EQ(runSettings.replaceUnconvertible, 0);
    // Splits into just /E and /T: the bytes 01h and 1Fh between them act as one gap, and the
    // leading tab and trailing blanks produce no empty words.
    parse("\t/E\x01\x1f/T  ", {"A.TXT"});
    EXPECT_EQ(runSettings.outputCode, 2) << "every byte up to 20h separates words";
    EXPECT_EQ(runSettings.useTempFile, 1);
}

TEST(Options, SwitchCFirstIgnoresTheVariable) {
    parse("/E", {"/c", "A.TXT"});
    EXPECT_EQ(runSettings.outputCode, 1);
    // Here /C is the second parameter: the variable has been read and /E keeps its code 2, so the
    // late /C does not set code 1 either.
    parse("/E", {"A.TXT", "/C"});
    EXPECT_EQ(runSettings.outputCode, 2) << "/C counts only as the first parameter";
    parse("/X", {"-C", "A.TXT"});
    EXPECT_EQ(runSettings.outputCode, 1) << "an invalid word in an ignored variable does no harm";
}

TEST(Options, FileNamesInTheVariableAreIgnored) {
    // B.TXT comes from the variable and is not listed. As the command line names no file, nothing
    // is left to convert.
    EXPECT_TRUE(parse("/E B.TXT", {}).files.positions.empty());
    EXPECT_EQ(runSettings.outputCode, 5) << "nothing to do: the usage lines";
}

TEST(Options, HelpIsRequestedThroughTheOutputCode) {
    // Help is a value of the output code like any other, so a later code option replaces it: /H
    // then /S gives 1, /S then /H gives 4.
    parse(std::nullopt, {"/H", "/S", "A.TXT"});
    EXPECT_EQ(runSettings.outputCode, 1);
    parse(std::nullopt, {"/S", "/H", "A.TXT"});
    EXPECT_EQ(runSettings.outputCode, 4);
    EXPECT_EQ(runSettings.helpFirstMessage, messageShortHelp);
    // A request for help needs no file argument: the code stays 4 instead of becoming 5.
    parse(std::nullopt, {"/help"});
    EXPECT_EQ(runSettings.outputCode, 4);
    EXPECT_EQ(runSettings.helpFirstMessage, messageDetailedHelp);
    parse(std::nullopt, {"-?"});
    EXPECT_EQ(runSettings.helpFirstMessage, messageShortHelp);
}

// A new option cannot be left off the detailed help: every name of the parser's table is the
// word of an entry on the page as shown, and each of them parses.
TEST(Options, EveryNameIsOnTheDetailedHelpPage) {
    // Sets by hand what /HELP would leave behind, so that the page is tested without a parse.
    settingsForTests() = RunSettings{};
    settingsForTests().outputCode = codeHelpRequested;
    settingsForTests().helpFirstMessage = messageDetailedHelp;
    Redirect console(2);
    // The page ends the run by an exception with exit code 0; catching it lets the test go on to
    // read the text.
    try {
        showHelpOrUsage();
    } catch (const RunEnd& end) {
        EXPECT_EQ(end.exitCode, 0);
    }
    const std::string page = console.text();
    const std::vector<std::string_view> names = optionNames();
    // Guards the loop below, which would check nothing and pass if the table of names came back
    // empty.
    EXPECT_GT(names.size(), 40u);
    for (const std::string_view name : names) {
        std::string typed = "/";
        // In THn the n stands for a number, so the name as printed on the page would not parse;
        // TH12 is typed in its place.
        typed.append(name == "THn" ? "TH12" : name);
        // The blanks on both sides make the match exact: without the one after it, /W would be
        // found in the entry for /WB.
        std::string word = " /";
        word.append(name);
        word.push_back(' ');
        EXPECT_NE(page.find(word), std::string::npos) << "the detailed help has no entry for /" << name;
        EXPECT_FALSE(parse(std::nullopt, {typed, "A.TXT"}).endedWith.has_value()) << typed << " is rejected";
    }
}

TEST(Options, StandardInputFromAFileMeansFilterMode) {
    unsetenv("XEL");
    static std::vector<std::string> storage;
    char* argv[] = {const_cast<char*>("xel"), nullptr};
    recordCommandLine(1, argv);
    settingsForTests() = RunSettings{};
    // These words ask for the opposite of what is expected below. A disk file on standard input
    // overrides them, so all four fields still come out as 1.
    setenv("XEL", "/I- /Q-", 1);
    {
        Redirect input(0);  // a temporary file: a disk file
        Redirect output(1, "/dev/null", O_WRONLY);
        // Called directly, because parse would put standard input on /dev/null and the filter case
        // would not arise.
        parseOptions();
    }
    unsetenv("XEL");
    EXPECT_EQ(runSettings.inputFromStdin, 1);
    EXPECT_EQ(runSettings.outputToStdout, 1);
    EXPECT_EQ(runSettings.quiet, 1);
    EXPECT_EQ(runSettings.quieter, 1);
}

// A dry run reports what a run in place would do: standard output on a file does not make it a
// run to standard output, /O does; and its report takes the place of the status lines.
TEST(Options, DryRunIsInPlaceUnlessOutputIsAskedFor) {
    // With standard output on a file, a plain run goes to standard output (1), but /G keeps it in
    // place (0) unless /O is given. /G also sets quiet, and a /Q- before or after it does not undo
    // that. An explicit /O- beats the file even without /G.
    struct Case {
        std::vector<std::string> words;
        std::uint8_t outputToStdout, quiet;
    } cases[] = {
        {{"A.TXT"}, 1, 0},
        {{"/G", "A.TXT"}, 0, 1},
        {{"/Q-", "/G", "/Q-", "A.TXT"}, 0, 1},
        {{"/G", "/O", "A.TXT"}, 1, 1},
        {{"/O", "/O-", "A.TXT"}, 0, 0},
    };
    for (const Case& c : cases) {
        // Eight places hold the program name and at most four words. The unnamed ones are null, so
        // the array is properly ended.
        char* argv[8] = {const_cast<char*>("xel")};
        for (std::size_t i = 0; i < c.words.size(); ++i) argv[i + 1] = const_cast<char*>(c.words[i].c_str());
        recordCommandLine(static_cast<int>(c.words.size() + 1), argv);
        settingsForTests() = RunSettings{};
        unsetenv("XEL");
        {
            // A character device, so that filter mode stays out of the picture and only standard
            // output matters.
            Redirect input(0, "/dev/null", O_RDONLY);
            Redirect output(1);  // a temporary file: a disk file
            parseOptions();
        }
        EXPECT_EQ(runSettings.outputToStdout, c.outputToStdout) << c.words[0];
        EXPECT_EQ(runSettings.quiet, c.quiet) << c.words[0];
    }
}

TEST(Options, InputOptionWithAFileName) {
    // /I takes its input from standard input and sends the result to standard output even though a
    // file is named. The code is not 5, so this does not count as having nothing to do.
    parse(std::nullopt, {"/I", "A.TXT"});
    EXPECT_EQ(runSettings.inputFromStdin, 1);
    EXPECT_EQ(runSettings.outputToStdout, 1);
    EXPECT_NE(runSettings.outputCode, 5);
}

TEST(Options, WordsThatAreFileNames) {
    // The first name begins with a slash, but its first part, data, is no option name. In the
    // second, the byte 82h comes first, so the /S further on starts no option.
    EXPECT_EQ(parse(std::nullopt, {"/data/memo.txt", "\x82\xa0/S", "memo two.txt"}).files.positions,
              (std::vector<int>{1, 2, 3}))
        << "an absolute path, a word led by a Shift-JIS byte and a name with a blank";
}

// Options written together as DOS users write them: the part between the first two "/" is an
// option name and no such directory exists, so the word is one option word, rejected as typed,
// never an absolute path that silently matches nothing. From the variable as well.
TEST(Options, OptionsWrittenTogetherAreOneRejectedWord) {
    // TH3 counts as an option name because its number is accepted; TH65 below is not one, so
    // /TH65/x remains a path.
    for (const char* word : {"/W/U", "/w/u", "/E/S", "/TH3/x", "/QQ/", "/O-/Q"}) {
        const Parse result = parse(std::nullopt, {"A.TXT", word});
        EXPECT_EQ(result.endedWith, 255) << word;
        EXPECT_EQ(result.rejected.view(), word);
        // The same word as the value of XEL must end the run too, although the command line itself
        // is valid.
        EXPECT_EQ(parse(word, {"A.TXT"}).endedWith, 255) << word;
    }
    // A first part that is no option name leaves an absolute path.
    EXPECT_EQ(parse(std::nullopt, {"/tmp/memo.txt", "/WU/x", "/TH65/x"}).files.positions, (std::vector<int>{1, 2, 3}));
}

TEST(Options, EveryParameterAfterDoubleDashIsAFileName) {
    // With /C first the variable is skipped. The first -- is parameter 3 and ends the options, so
    // 4 to 7 are files, the second -- among them, while /E before it still sets code 2.
    const Parse result = parse("--", {"/C", "/E", "--", "-S", "/Q", "--", "--help"});
    EXPECT_FALSE(result.endedWith) << "the variable is ignored: its -- would be rejected";
    EXPECT_EQ(result.files.positions, (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(runSettings.outputCode, 2);
    EXPECT_EQ(runSettings.quiet, 0);
}

TEST(Options, HelpAndVersionOnlyAsExactCommandLineWordsBeforeDoubleDash) {
    struct Case {
        std::vector<std::string> parameters;
        CommandLineRequest request;
    } cases[] = {
        {{"/X", "--version"}, CommandLineRequest::version},
        {{"a.txt", "--help", "--version"}, CommandLineRequest::help},
        {{"--", "--help"}, CommandLineRequest::none},
        {{"--HELP", "--Version", "-help", "--help=x"}, CommandLineRequest::none},
    };
    for (const Case& c : cases) {
        // The variable holds --help in each case and must not count as a request. In the first row
        // the parse ends at /X, yet --version is still found, because the request is looked up
        // separately from the parse.
        parse("--help", c.parameters);
        EXPECT_EQ(findCommandLineRequest(), c.request) << c.parameters.back();
    }
}

TEST(Options, OddVariableValuesDoNoHarm) {
    EXPECT_FALSE(parse("   \t ", {"A.TXT"}).endedWith);
    EXPECT_FALSE(parse("", {"A.TXT"}).endedWith);
    EXPECT_FALSE(parse("\xff\xfe\x80 \x82", {"A.TXT"}).endedWith) << "odd bytes are file names";
    // A word of 1,001 bytes. The two 255s below are different things: the exit code of a rejected
    // word and the number of bytes kept.
    const Parse longWord = parse("/" + std::string(1000, 'S'), {"A.TXT"});
    EXPECT_EQ(longWord.endedWith, 255);
    EXPECT_EQ(longWord.rejected.length, 255) << "a word over 255 bytes keeps its first 255";
}

// A pseudo-terminal stands in for the console.
class Terminal {
public:
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    // The other side can be opened only after grantpt and unlockpt.
    Terminal() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
        grantpt(master_);
        unlockpt(master_);
    }
    ~Terminal() { close(master_); }
    // The object owns the descriptor; a copy would close it a second time.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // The name of the terminal's other side, which a program opens as its console.
    std::string path() const {
        // ptsname returns a pointer to a static buffer, or null on failure. The name is copied at
        // once, and a null becomes an empty string, which the test checks for before going on.
        const char* name = ptsname(master_);
        return name != nullptr ? name : "";
    }

private:
    // Has to stay open for as long as the other side is in use, so the Terminal must outlive the
    // redirections to it.
    int master_;
};

TEST(Options, DisplayModeFromOptionOrHandles) {
    const Terminal terminal;
    const std::string console = terminal.path();
    ASSERT_FALSE(console.empty());
    const std::string device = "/dev/null";  // a character device, but not the console
    const ScratchDirectory scratch;
    const std::string diskFile = (scratch / "status.txt").string();
    std::ofstream(diskFile).close();  // the file exists, for the redirections to open
    struct Case {
        const char* name;
        std::uint8_t option;
        // References to the strings above, which live until the end of the test; a temporary
        // string would not do here.
        const std::string& standardErrorTo;
        const std::string& standardOutputTo;
        bool toStdout;
        std::uint8_t resolved;
    };
    // The results are 0 for overwrite, 1 for scroll and 2 for results only, so an option from 1 to
    // 3 gives its value less one whatever the handles are. With option 0, standard error away from
    // the console gives 2; on the console it gives 1 if converted text goes there too, else 0.
    const Case cases[] = {
        {"/D1 forces overwrite", 1, diskFile, console, true, 0},
        {"/D2 forces scroll", 2, console, diskFile, false, 1},
        {"/D3 forces results only", 3, console, console, true, 2},
        {"stderr to a file", 0, diskFile, console, true, 2},
        {"stderr to a device that is no console", 0, device, console, false, 2},
        {"text to the console too", 0, console, console, true, 1},
        {"text to a file", 0, console, diskFile, true, 0},
        {"no text on stdout", 0, console, console, false, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t resolved = 0;
        {
            // Both redirections end with this block, before the check, so that a failure message
            // reaches the real output.
            const Redirect error(2, c.standardErrorTo.c_str(), O_RDWR | O_NOCTTY);
            const Redirect output(1, c.standardOutputTo.c_str(), O_RDWR | O_NOCTTY);
            resolved = displayModeInForce(c.option, c.toStdout);
        }
        EXPECT_EQ(resolved, c.resolved) << c.name;
    }
}

// count words of "/S" separated by one blank, the last one replaced by lastWord.
std::string manyWords(std::size_t count, const std::string& lastWord) {
    std::string text;
    text.reserve(count * 3);
    // Starts at 1 because lastWord is one of the count: manyWords(3, "/E") gives "/S /S /E".
    for (std::size_t i = 1; i < count; ++i) text += "/S ";
    return text + lastWord;
}

// Where a 16-bit count of words wraps, and beyond: every word is counted and reachable.
TEST(EnvironmentWords, CountedAndFoundAcrossTheSixteenBitBoundary) {
    struct Case {
        std::size_t words;
        const char* separators;  // between the last two words
    } cases[] = {{65'535, " "}, {65'536, "\t\x01"}, {65'537, "\x20"}, {70'000, "\x1f "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // /E is word c.words - 1 and LAST.TXT word c.words. The blank at the end must not add
        // another. A 16-bit count would take 65,536 words for 0 and 65,537 for 1.
        std::string text = manyWords(c.words - 1, "/E") + c.separators + "LAST.TXT ";
        setenv("XEL", text.c_str(), 1);
        EXPECT_EQ(countEnvironmentWords(), c.words);
        // Word numbers start at 1, so these two lookups reach the words on either side of the
        // separators.
        EXPECT_EQ(environmentWord(c.words - 1).view(), "/E");
        EXPECT_EQ(environmentWord(c.words).view(), "LAST.TXT");
        EXPECT_EQ(environmentWord(c.words + 1).view(), "") << "no word after the last";
        unsetenv("XEL");
    }
}

// A variable of 65,535 words once made a 16-bit word number wrap and the parse loop for ever.
// Each parse runs in a child process with a generous bound, so that a parse that never ends
// fails the test instead of hanging it. The child's exit status tells how the words ended:
// 255 for a rejected word, else the target code chosen.
TEST(EnvironmentWords, EveryWordOfAVeryLongVariableIsTakenAndTheParseEnds) {
    struct Case {
        std::size_t words;
        std::string lastWord;
        int status;
        std::string rejected;
    } cases[] = {
        {65'534, "/E", codeEuc, ""},
        {65'535, "/E", codeEuc, ""},
        {65'536, "/W", codeUtf8, ""},
        {70'000, "/X", 255, "/X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const std::string variable = manyWords(c.words, c.lastWord);
        // The child works on its own copy of memory and environment, so its settings and its XEL
        // do not touch the tests that follow.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const Parse result = parse(variable, {"A.TXT"});
            // _exit leaves without running exit handlers or writing out buffers inherited from the
            // parent, which would print test output twice. Status 1 tells that the run ended on
            // another word than the expected one.
            if (result.endedWith) _exit(result.rejected.view() == c.rejected ? *result.endedWith : 1);
            _exit(result.files.positions == std::vector<int>{1} ? runSettings.outputCode : 2);
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        pid_t ended = 0;
        // With WNOHANG waitpid returns 0 while the child still runs, so this looks every 10 ms
        // until it ends or the minute is over. The steady clock keeps the bound right if the
        // system time is changed.
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended == 0) {
            kill(child, SIGKILL);
            // This wait blocks, but only briefly after the kill, and collects the child so that no
            // zombie remains.
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the parse did not end within a minute";
            continue;
        }
        // The exit status has a meaning only after a normal exit; a child ended by a signal fails
        // here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
    }
}

// In Shift-JIS the second byte of a character may fall in 61h-7Ah, where it looks like a small
// letter; changing it would turn the character into another one. In E0 61 61 the first 61h belongs
// to the lead byte E0h and stays, and the second is a letter of its own and becomes 41h. The
// characters just outside a to z, ` and {, must stay as well.
TEST(UpperCaseSjis, OnlySingleByteLettersChange) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"abc.txt", "ABC.TXT"},
        {"a\x82\x61z", "A\x82\x61Z"},  // the 61h after a lead byte is its second byte
        {"\xe0\x61\x61", "\xe0\x61\x41"},
        {"x\x81", "X\x81"},  // a lead byte in the last position
        {"{az}`", "{AZ}`"},
        {"\xa1\x61", "\xa1\x41"},  // a kana byte is a single character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(upperCaseSjis(makeShortString(c.in)).view(), c.out) << c.in;
    }
}

}  // namespace
}  // namespace xel
