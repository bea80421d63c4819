// xel as a filter: standard input from a file, a pipe, the null device or a terminal (stream
// mode, piece by piece), and standard output whose reader goes away early.
#include <gtest/gtest.h>

#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

std::string sjisLines(std::size_t size) {
    static const std::string line = iconvOf(
        "\xe3\x81\x93\xe3\x82\x8c\xe3\x81\xaf\xe8\xa9\xa6\xe9\xa8\x93\xe3\x81\xa7\xe3\x81\x99 "
        "line\n",
        "UTF-8", "SHIFT_JIS");
    std::string text;
    while (text.size() < size) text += line;
    return text;
}

TEST(StandardInput, FromAFileOrAPipeIsOneFile) {
    const std::string small = sjisLines(1000);
    const std::string large = sjisLines(2 * capacity + 777);  // streams through block 0
    const std::string binary = std::string("\x01\x02\x03\x04\x00\x88\x9f\r\n", 9);
    struct Case {
        const char* name;
        Input input;
        std::string data;
        std::vector<std::string> options;
        std::string expected;
    };
    const Case cases[] = {
        {"file", Input::file, small, {"/E"}, iconvOf(small, "SHIFT_JIS", "EUC-JP")},
        {"pipe", Input::pipe, small, {"/E"}, iconvOf(small, "SHIFT_JIS", "EUC-JP")},
        {"large file", Input::file, large, {"/E"}, iconvOf(large, "SHIFT_JIS", "EUC-JP")},
        {"large pipe", Input::pipe, large, {"/BJ"}, iconvOf(large, "SHIFT_JIS", "ISO-2022-JP")},
        {"binary is copied", Input::pipe, binary, {"/E"}, binary},
        {"binary with /L /M",
         Input::file,
         binary,
         {"/E", "/L", "/M"},
         std::string("\x01\x02\x03\x04\x00\x88\x9f\r\n", 9)},
        {"binary with /L /U",
         Input::file,
         binary,
         {"/E", "/L", "/U"},
         std::string("\x01\x02\x03\x04\x00\x88\x9f\n", 8)},
        {"already in the code is still written", Input::file, small, {"/S"}, small},
        {"empty file", Input::file, "", {"/E"}, ""},
        {"empty pipe", Input::pipe, "", {"/E"}, ""},
        {"with /Z", Input::pipe, "\x88\x9f\x1a", {"/E", "/Z"}, "\xb0\xa1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        Invocation how;
        how.arguments = c.options;
        how.directory = directory.path();
        how.input = c.input;
        how.inputData = c.data;
        how.inputFile = directory / "input";
        writeBytes(how.inputFile, c.data);
        how.output = Output::file;
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, "");
        EXPECT_TRUE(outcome.output == c.expected) << outcome.output.size() << " bytes written";
    }
}

TEST(StandardInput, IOptionTakesStandardInputAndLeavesNamedFilesAlone) {
    ScratchDirectory directory;
    writeBytes(directory / "a.txt", "\x88\x9f file");
    Invocation how;
    how.arguments = {"/I", "/E", "a.txt"};
    how.directory = directory.path();
    how.input = Input::pipe;
    how.inputData = "\x88\x9f piped";
    how.output = Output::file;
    const Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.output, "\xb0\xa1 piped");
    EXPECT_EQ(readBytes(directory / "a.txt"), "\x88\x9f file");
}

TEST(StreamMode, TerminalInputIsConvertedPieceByPiece) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string typed;
        std::string expected;
    };
    const Case cases[] = {
        {"lines", {"/E"}, "\x88\x9f line\n\x81\x40 two\n", "\xb0\xa1 line\n\xa1\xa1 two\n"},
        {"pieces before the code is known are copied",
         {"/E"},
         "hello\n\x88\x9f\n",
         "hello\n\xb0\xa1\n"},
        {"to JIS, each piece closed on its own",
         {"/J"},
         "\x88\x9f\n\x88\x9f\n",
         "\x1b$B0!\x1b(J\n\x1b$B0!\x1b(J\n"},
        {"every newline to CR LF",
         {"/S", "/M"},
         "one\ntwo\r\nthree\r\n",
         "one\r\ntwo\r\nthree\r\n"},
        // A CR ending one piece and an LF starting the next are not joined.
        {"CR and LF in two pieces", {"/S", "/U"}, "abc\r\x04\ndef\n", "abc\n\ndef\n"},
        {"UTF-8 is converted",
         {"/E"},
         "\xe6\x97\xa5\xe6\x9c\xac\n\xe4\xba\x9c\n",
         "\xc6\xfc\xcb\xdc\n\xb0\xa1\n"},
        {"UTF-8 after pieces of ASCII", {"/S"}, "one\ntwo\n\xe3\x81\x82\n", "one\ntwo\n\x82\xa0\n"},
        {"forced input code", {"/IE", "/S"}, "\xb0\xa1\n", "\x88\x9f\n"},
        {"nothing typed", {"/E"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Invocation how;
        how.arguments = c.options;
        how.arguments.push_back("/I");
        how.input = Input::terminal;
        how.inputData = c.typed;
        how.output = Output::file;
        how.timeout = std::chrono::seconds(20);
        const Outcome outcome = runXel(how);
        EXPECT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, "");
        EXPECT_EQ(outcome.output, c.expected);
    }
}

TEST(StreamMode, NullDeviceGivesNothing) {
    Invocation how;
    how.arguments = {"/E", "/I"};
    how.output = Output::file;
    const Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.console, "");
}

// As in `xel /O /E big.txt | head -c 10`: the output stops, the run ends normally.
TEST(StandardOutput, ReaderThatLeavesEarlyEndsTheOutputNotTheRun) {
    const std::string large = sjisLines(3 * capacity);
    const std::string converted = iconvOf(large, "SHIFT_JIS", "EUC-JP");
    struct Case {
        const char* name;
        std::size_t size;
        Input input;
    };
    for (const Case& c : {Case{"file in memory", 100000, Input::devNull},
                          Case{"streaming file", large.size(), Input::devNull},
                          Case{"piped input", large.size(), Input::pipe}}) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        const std::string text = large.substr(0, c.size);
        writeBytes(directory / "big.txt", text);
        writeBytes(directory / "second.txt", "\x88\x9f");
        Invocation how;
        how.arguments = {"/E", "/O", "big.txt", "second.txt"};
        if (c.input == Input::pipe) how.arguments = {"/E"};
        how.directory = directory.path();
        how.input = c.input;
        how.inputData = text;
        how.output = Output::pipe;
        how.readerKeeps = 10;
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.output, converted.substr(0, 10));
        EXPECT_EQ(outcome.console.find("Error"), std::string::npos) << outcome.console;
        EXPECT_TRUE(readBytes(directory / "big.txt") == text);
        EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
    }
}

TEST(StandardOutput, ReaderGoneInStreamMode) {
    Invocation how;
    how.arguments = {"/E", "/I"};
    how.input = Input::terminal;
    how.inputData = std::string(100, '\n') + "\x88\x9f\n";
    how.output = Output::pipe;
    how.readerKeeps = 0;
    how.timeout = std::chrono::seconds(20);
    const Outcome outcome = runXel(how);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, "");
}

}  // namespace
}  // namespace xel::e2e
