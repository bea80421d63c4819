// Standard input from a pipe: the verdict and the bytes of a disk file that holds the same bytes,
// written as the pipe delivers them, in bounded memory, with nothing copied to disk.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

const std::string japanese =
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88 "
    "text line\n";  // 日本語のテキスト

std::string repeated(const std::string& piece, std::size_t size) {
    std::string text;
    while (text.size() < size) text += piece;
    return text;
}

// The same bytes redirected from a file, through a pipe whole, and through a pipe a few bytes at
// a time: the output, the console and the exit code agree.
TEST(PipedInput, GetsTheVerdictAndTheBytesOfAFile) {
    const std::string sjis = iconvOf(japanese, "UTF-8", "SHIFT_JIS");
    const std::string euc = iconvOf(japanese, "UTF-8", "EUC-JP");
    const std::string jis = iconvOf(japanese, "UTF-8", "ISO-2022-JP");
    const std::string ascii = "plain ascii line\n";
    struct Text {
        const char* name;
        std::string bytes;
    };
    const Text texts[] = {
        {"Shift-JIS", repeated(sjis, 3000)},
        {"EUC", repeated(euc, 3000)},
        {"JIS", repeated(jis, 3000)},
        {"UTF-8", repeated(japanese, 3000)},
        {"UTF-8 with a byte order mark", "\xef\xbb\xbf" + repeated(japanese, 3000)},
        {"ASCII", repeated(ascii, 3000)},
        {"large Shift-JIS, several chunks", repeated(sjis, 2 * capacity + 777)},
        // Detection reads on past the first chunk; JIS of 7 bits decides only at the end.
        {"Shift-JIS after a chunk of ASCII", repeated(ascii, capacity + 5000) + sjis},
        {"JIS after a chunk of ASCII", repeated(ascii, capacity + 5000) + jis + "tail\n"},
        {"CR LF newlines", repeated(iconvOf("\xe6\x97\xa5 line\r\n", "UTF-8", "SHIFT_JIS"), 2000)},
        {"a CR that ends a full first block", std::string(32767, 'a') + "\r\n" + sjis},
        {"binary", std::string("\x01\x02\x03\x04\x00\x88\x9f\r\n", 9) + repeated(sjis, 500)},
        {"a ^Z at the end", repeated(sjis, 500) + "\x1a"},
        {"a ^Z inside", sjis + "\x1a" + sjis},
        {"pairs of Shift-JIS or EUC", repeated("\xe0\xa1\xe0\xa1 abc\n", 200)},
        {"a coloured log", repeated("\x1b[31mred\x1b[0m text\n", 3000) + sjis},
        {"UTF-8 with a character Shift-JIS has not", repeated(japanese, 2000) + "\xf0\x9f\x98\x80\n" + japanese},
        {"empty", ""},
        {"UTF-16 by its mark", "\xff\xfe" + iconvOf(repeated(japanese, 3000), "UTF-8", "UTF-16LE")},
        {"UTF-16BE by its mark, an odd last byte", "\xfe\xff" + iconvOf(japanese, "UTF-8", "UTF-16BE") + "q"},
        // Binary where a later block of the first chunk stops being UTF-16 text.
        {"UTF-16 that stops being so",
         "\xff\xfe" + iconvOf(repeated(japanese, 60000), "UTF-8", "UTF-16LE") + std::string(3000, '\0')},
        {"UTF-16 ending in ^Z", "\xff\xfe" + iconvOf("abc\n\x1a", "UTF-8", "UTF-16LE")},
    };
    // The dry run's line too, and the parallel road of a large file against the pipe's one thread.
    const std::vector<std::vector<std::string>> optionSets = {
        {"/S"},          {"/E"},        {"/J"},          {"/W"},
        {"/E", "/M"},    {"/S", "/U"},  {"/E", "/MA"},   {"/W", "/L", "/M"},
        {"/E", "/Z"},    {"/J", "/7"},  {"/NJ"},         {"/OJ", "/7"},
        {"/BJ"},         {"/S", "/R"},  {"/IS", "/E"},   {"/IE", "/W"},
        {"/IJ", "/S"},   {"/IW", "/S"}, {"/E", "/TH4"},  {"/W", "/TH1"},
        {"/G", "/E"},    {"/W16"},      {"/W16B", "/Z"}, {"/W16", "/L", "/M"},
        {"/IW16", "/S"}, {"/W", "/WB"}};
    for (const Text& text : texts) {
        ScratchDirectory directory;
        writeBytes(directory / "input", text.bytes);
        for (const std::vector<std::string>& options : optionSets) {
            SCOPED_TRACE(::testing::Message() << text.name << ", " << ::testing::PrintToString(options));
            Invocation how;
            how.arguments = options;
            how.directory = directory.path();
            how.output = Output::file;
            how.input = Input::file;
            how.inputFile = directory / "input";
            const Outcome fromFile = runXel(how);
            how.input = Input::pipe;
            how.inputData = text.bytes;
            for (const std::size_t piece : {static_cast<std::size_t>(-1), std::size_t{1000}}) {
                SCOPED_TRACE(piece == std::size_t{1000} ? "piped 1000 bytes at a time" : "piped whole");
                how.pipePiece = piece;
                const Outcome fromPipe = runXel(how);
                EXPECT_EQ(fromPipe.exitCode, fromFile.exitCode);
                EXPECT_EQ(fromPipe.console, fromFile.console);
                EXPECT_TRUE(fromPipe.output == fromFile.output)
                    << fromPipe.output.size() << " bytes from the pipe, " << fromFile.output.size() << " from the file";
            }
        }
    }
}

// Runs command under sh with standard output a pipe and returns what it wrote, at most limit
// bytes; an exit status that is not 0 is a failure of the test.
std::string outputOf(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

TEST(PipedInput, EndlessProducerEndsWithItsReaderAndNothingInTheTemporaryDirectory) {
    ScratchDirectory temporary;
    const std::string output =
        outputOf("yes | TMPDIR='" + temporary.path().string() + "' timeout 20 '" XEL_BINARY "' /IS /E | head -c 100");
    EXPECT_EQ(output, repeated("y\n", 100).substr(0, 100));
    EXPECT_TRUE(fs::is_empty(temporary.path()));
}

// The producer writes its second line only once xel has written the first: a line that waited
// for the end of the input would never come.
TEST(PipedInput, EachLineIsWrittenAsItArrives) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string first, second;
        std::string firstOutput, secondOutput;
    };
    const std::string kanji = iconvOf("\xe6\xbc\xa2\xe5\xad\x97\n", "UTF-8", "SHIFT_JIS");  // 漢字
    const std::string lines = repeated("plain line\n", 300);  // past the binary test's 256 bytes
    const std::string colours = repeated("\x1b[31mred\x1b[0m line\n", 300);
    const Case cases[] = {
        {"a forced code", {"/IS", "/W"}, kanji, "x\n", "\xe6\xbc\xa2\xe5\xad\x97\n", "x\n"},
        // 7-bit text that decides nothing goes out before the code is known.
        {"ASCII before the code is known", {"/W"}, lines, kanji, lines, "\xe6\xbc\xa2\xe5\xad\x97\n"},
        // The colours of a log are no JIS escapes: but into UTF-8, where JIS would stop at them.
        {"a coloured log", {"/S"}, colours, kanji, colours, kanji},
        // A Shift-JIS kanji is a sign no other code gives: the rest of its block is not waited for.
        {"Shift-JIS detected by its first kanji",
         {"/W"},
         lines + kanji,
         "x\n",
         lines + "\xe6\xbc\xa2\xe5\xad\x97\n",
         "x\n"},
        {"newlines converted, once the first is seen", {"/IS", "/E", "/M"}, "one\n", "two\n", "one\r\n", "two\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int input[2], output[2];
        ASSERT_EQ(pipe(input), 0);
        ASSERT_EQ(pipe(output), 0);
        const pid_t child = fork();
        if (child == 0) {
            dup2(input[0], 0);
            dup2(output[1], 1);
            for (int fd = 3; fd < 1024; ++fd) close(fd);
            std::vector<std::string> words{XEL_BINARY};
            words.insert(words.end(), c.options.begin(), c.options.end());
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            execv(XEL_BINARY, argv.data());
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        ASSERT_EQ(write(input[1], c.first.data(), c.first.size()), static_cast<ssize_t>(c.first.size()));
        // Wait (without end only if xel hangs, which the test's own time limit catches) for the
        // first line's output.
        std::string seen;
        char buffer[256];
        while (seen.size() < c.firstOutput.size()) {
            pollfd ready{output[0], POLLIN, 0};
            if (poll(&ready, 1, 30000) != 1) break;
            const ssize_t got = read(output[0], buffer, sizeof buffer);
            if (got <= 0) break;
            seen.append(buffer, static_cast<std::size_t>(got));
        }
        EXPECT_EQ(seen, c.firstOutput) << "before the second line was sent";
        (void)!write(input[1], c.second.data(), c.second.size());
        close(input[1]);
        for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
            seen.append(buffer, static_cast<std::size_t>(got));
        close(output[0]);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(seen, c.firstOutput + c.secondOutput);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// The peak resident set of a process since its program started, in KiB; -1 when the host does
// not say. (A child's rusage also counts the test process it was forked from.)
long peakResidentKib(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// The pool and the program, whatever the length of the pipe: under 8 MiB at the default threads.
TEST(PipedInput, PeakMemoryIsBoundedWhateverTheLength) {
    if (builtWithSanitizer) GTEST_SKIP() << "a sanitizer's shadow memory is not the program's";
    const std::string text = repeated(iconvOf(japanese, "UTF-8", "SHIFT_JIS"), 1 << 20);
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(input[0], 0);
        dup2(open("/dev/null", O_WRONLY), 1);
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        execl(XEL_BINARY, XEL_BINARY, "/E", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    for (int round = 0; round < 64; ++round) {  // 64 MiB, all but what the pipe holds read by now
        for (std::size_t sent = 0; sent < text.size();) {
            const ssize_t wrote = write(input[1], text.data() + sent, text.size() - sent);
            ASSERT_GT(wrote, 0);
            sent += static_cast<std::size_t>(wrote);
        }
    }
    const long peak = peakResidentKib(child);  // xel waits for more input
    close(input[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (peak < 0) GTEST_SKIP() << "no /proc/<pid>/status to read the peak from";
    EXPECT_LT(peak, 8 * 1024) << "peak resident set in KiB";
    RecordProperty("peak_kib", static_cast<int>(peak));
}

}  // namespace
}  // namespace xel::e2e
