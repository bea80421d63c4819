// xel as a filter: standard input from a file, a pipe, the null device or a terminal (stream
// mode, piece by piece), and standard output whose reader goes away early.
#include <gtest/gtest.h>

#include <sys/ioctl.h>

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
        {"pieces before the code is known are copied", {"/E"}, "hello\n\x88\x9f\n", "hello\n\xb0\xa1\n"},
        {"to JIS, each piece closed on its own", {"/J"}, "\x88\x9f\n\x88\x9f\n", "\x1b$B0!\x1b(J\n\x1b$B0!\x1b(J\n"},
        {"every newline to CR LF", {"/S", "/M"}, "one\ntwo\r\nthree\r\n", "one\r\ntwo\r\nthree\r\n"},
        // A CR ending one piece and an LF starting the next are not joined.
        {"CR and LF in two pieces", {"/S", "/U"}, "abc\r\x04\ndef\n", "abc\n\ndef\n"},
        {"UTF-8 is converted", {"/E"}, "\xe6\x97\xa5\xe6\x9c\xac\n\xe4\xba\x9c\n", "\xc6\xfc\xcb\xdc\n\xb0\xa1\n"},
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

// Runs xel with standard input a raw terminal (each read returns what has arrived) and standard
// output a file, and types the pieces one at a time: each only once xel has read all of the one
// before. The input ends when the terminal hangs up. Returns the output and the exit code.
std::pair<std::string, int> typeOnRawTerminal(std::vector<std::string> options,
                                              const std::vector<std::string>& pieces) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    const std::string slaveName = ptsname(master);
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);  // held, to see what is unread
    termios modes{};
    tcgetattr(slave, &modes);
    cfmakeraw(&modes);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &modes);
    ScratchDirectory scratch;
    const std::string outputPath = (scratch / "stdout").string();
    std::vector<std::string> words{XEL_BINARY};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back("/I");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        dup2(open(slaveName.c_str(), O_RDWR | O_NOCTTY), 0);  // no hang-up signal, just the end
        dup2(open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 1);
        dup2(open("/dev/null", O_WRONLY), 2);
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        execv(XEL_BINARY, argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (const std::string& piece : pieces) {
        if (write(master, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
        int unread = 1;
        while (std::chrono::steady_clock::now() < deadline) {
            if (ioctl(slave, FIONREAD, &unread) != 0 || unread == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the piece converted and written
    }
    close(master);  // hangs up: the next read ends the input
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(slave);
    return {readBytes(outputPath), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A raw terminal returns whatever has arrived: a character or an escape sequence split between
// two reads is carried into the next piece and converted whole, the JIS shift state goes on
// from piece to piece, and a byte order mark is left out only at the start of the input.
TEST(StreamMode, CharacterSplitBetweenReadsOfARawTerminal) {
    const std::string nichiUtf8 = "\xe6\x97\xa5";  // 日
    const std::string nichiSjis = "\x93\xfa";
    const std::string aUtf8 = "\xe3\x81\x82";  // あ
    const std::string aSjis = "\x82\xa0";
    const std::string aEuc = "\xa4\xa2";
    const std::string bom = "\xef\xbb\xbf";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> pieces;
        std::string expected;
    };
    const Case cases[] = {
        {"UTF-8 to Shift-JIS, cut after the lead",
         {"/S"},
         {"ab" + nichiUtf8.substr(0, 1), nichiUtf8.substr(1) + "cd\n"},
         "ab" + nichiSjis + "cd\n"},
        {"UTF-8 to Shift-JIS, cut once the code is known",
         {"/S"},
         {aUtf8 + nichiUtf8.substr(0, 2), nichiUtf8.substr(2) + "\n"},
         aSjis + nichiSjis + "\n"},
        {"UTF-8 to EUC, one byte a read",
         {"/E"},
         {aUtf8.substr(0, 1), aUtf8.substr(1, 1), aUtf8.substr(2), "\n"},
         aEuc + "\n"},
        {"Shift-JIS to UTF-8, cut once the code is known",
         {"/W"},
         {aSjis + nichiSjis.substr(0, 1), nichiSjis.substr(1) + "\n"},
         aUtf8 + nichiUtf8 + "\n"},
        {"Shift-JIS to UTF-8, cut before the code is known",
         {"/W"},
         {"x" + nichiSjis.substr(0, 1), nichiSjis.substr(1) + "\n"},
         "x" + nichiUtf8 + "\n"},
        {"EUC to UTF-8", {"/W", "/IE"}, {aEuc.substr(0, 1), aEuc.substr(1) + "\n"}, aUtf8 + "\n"},
        // A JIS character, an escape sequence and the kanji run itself go on into the next read.
        {"JIS character cut between reads", {"/IJ", "/W"}, {"\x1b$B0", "!\x1b(B\n"}, "\xe4\xba\x9c\n"},
        {"JIS character cut, with /R", {"/IJ", "/W", "/R"}, {"\x1b$B0", "!\x1b(B\n"}, "\xe4\xba\x9c\n"},
        {"JIS escape cut between reads", {"/IJ", "/W"}, {"\x1b$", "B0!\x1b(B\n"}, "\xe4\xba\x9c\n"},
        {"JIS escape cut after ESC, into Shift-JIS", {"/S"}, {"\x1b", "$B0!", "0!\x1b", "(B\n"}, "\x88\x9f\x88\x9f\n"},
        {"a kanji run open across reads, JIS written again",
         {"/IJ", "/J"},
         {"\x1b$B0!", "0!\x1b(J\n"},
         "\x1b$B0!0!\x1b(J\n"},
        {"SO kana across reads", {"/IJ", "/W", "/7"}, {"\x0e", "1\x0f\n"}, "\xef\xbd\xb1\n"},
        {"a byte order mark cut at the start is left out",
         {"/S"},
         {bom.substr(0, 2), bom.substr(2) + aUtf8 + "\n"},
         aSjis + "\n"},
        // Past the start U+FEFF is a character of the text, which Shift-JIS has not: with /R the
        // geta mark.
        {"a byte order mark starting a later piece is text",
         {"/S", "/R"},
         {bom + "a\n", bom + "b\n"},
         "a\n\x81\xac"
         "b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [output, exitCode] = typeOnRawTerminal(c.options, c.pieces);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(output, c.expected);
    }
    // A character the input ends in is cut for good: error 107 after the text before it.
    const auto [output, exitCode] = typeOnRawTerminal({"/S"}, {aUtf8 + "\n", nichiUtf8.substr(0, 2)});
    EXPECT_EQ(exitCode, 107);
    EXPECT_EQ(output, aSjis + "\n");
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

// Where standard output goes decides, as the README's warning box says: a file or a pipe takes
// the converted text and every file stays as it was; a terminal or another character device
// (the cron idiom `xel /W *.txt > /dev/null`) means a run in place, with nothing on the output.
TEST(StandardOutput, ACharacterDeviceCountsAsATerminal) {
    const std::string sjis = sjisLines(300);
    const std::string utf8 = iconvOf(sjis, "SHIFT_JIS", "UTF-8");
    const struct {
        const char* name;
        Output output;
        bool inPlace;
    } cases[] = {
        {"/dev/null", Output::devNull, true},
        {"terminal", Output::terminal, true},
        {"file", Output::file, false},
        {"pipe", Output::pipe, false},
    };
    for (const auto& c : cases) {
        ScratchDirectory directory;
        writeBytes(directory / "a.txt", sjis);
        writeBytes(directory / "b.txt", sjis);
        Invocation how;
        how.arguments = {"/W", "/QQ", "a.txt", "b.txt"};
        how.directory = directory.path();
        how.output = c.output;
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 0) << c.name << outcome.console;
        for (const char* name : {"a.txt", "b.txt"}) {
            EXPECT_TRUE(readBytes(directory / name) == (c.inPlace ? utf8 : sjis)) << c.name << " " << name;
        }
        if (!c.inPlace) {
            EXPECT_TRUE(outcome.output == utf8 + utf8) << c.name;
        }
    }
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
    for (const Case& c :
         {Case{"file in memory", 100000, Input::devNull}, Case{"streaming file", large.size(), Input::devNull},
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
