// A large file converted on several threads gives what one thread gives: the same bytes in
// place, through the temporary file and on standard output, the same console and exit status,
// with a character that cannot be converted, a NUL and a final ^Z; and the thread setting's words.
#include <gtest/gtest.h>

#include "end_to_end/other_user.h"
#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

// Shift-JIS lines of kanji, kana and ASCII, about size bytes, made by iconv.
std::string largeSjis(std::size_t size) {
    static const std::string line = iconvOf(
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87\xe7\xab\xa0 \xef\xbd\xb1\xef\xbd\xb2 text 123\n",
        "UTF-8", "SHIFT_JIS");
    std::string text;
    for (std::size_t n = 0; text.size() < size; ++n) {
        text += line;
        if (n % 5 == 0) text += "plain ASCII line of source code; // " + std::to_string(n) + "\n";
    }
    return text;
}

struct FileRun {
    Outcome outcome;
    std::string file;  // big.txt afterwards
};

FileRun runWith(const std::string& text, std::vector<std::string> arguments, bool toStandardOutput) {
    ScratchDirectory directory;
    writeBytes(directory / "big.txt", text);
    Invocation how;
    how.directory = directory.path();
    arguments.push_back("big.txt");
    how.arguments = std::move(arguments);
    if (toStandardOutput) how.output = Output::file;
    FileRun run{runXel(how), readBytes(directory / "big.txt")};
    EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
    return run;
}

void expectSameRuns(const std::string& text, const std::vector<std::string>& options, bool toStandardOutput) {
    std::vector<std::string> one = options;
    one.push_back("/TH1");
    const FileRun serial = runWith(text, one, toStandardOutput);
    for (const char* threads : {"/TH3", "/TH8"}) {
        std::vector<std::string> many = options;
        many.push_back(threads);
        const FileRun parallel = runWith(text, many, toStandardOutput);
        SCOPED_TRACE(threads);
        EXPECT_EQ(parallel.outcome.exitCode, serial.outcome.exitCode);
        EXPECT_EQ(parallel.outcome.console, serial.outcome.console);
        EXPECT_TRUE(parallel.outcome.output == serial.outcome.output) << "standard output differs";
        EXPECT_TRUE(parallel.file == serial.file) << "the file differs";
    }
    // The default, which is more than one thread on a machine of several CPUs.
    const FileRun automatic = runWith(text, options, toStandardOutput);
    EXPECT_TRUE(automatic.outcome.output == serial.outcome.output && automatic.file == serial.file);
}

TEST(Threads, LargeFileSameBytesEveryWay) {
    const std::string sjis = largeSjis(3 * 1024 * 1024);
    struct Case {
        std::vector<std::string> options;
        bool toStandardOutput;
    };
    const Case cases[] = {
        {{"/E"}, false},      {{"/W", "/T"}, false},       {{"/J", "/7", "/M"}, false},
        {{"/W", "/O"}, true}, {{"/J", "/MA", "/O"}, true}, {{"/NJ", "/L", "/U"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.front());
        expectSameRuns(sjis, c.options, c.toStandardOutput);
    }
    const FileRun converted = runWith(sjis, {"/W", "/TH4"}, false);
    EXPECT_TRUE(converted.file == iconvOf(sjis, "SHIFT_JIS", "UTF-8"));
}

TEST(Threads, StopsAsOneThreadStops) {
    const std::string utf8 = iconvOf(largeSjis(3 * 1024 * 1024), "SHIFT_JIS", "UTF-8");
    std::string unconvertible = utf8;
    unconvertible.insert(2 * 1024 * 1024 + 17, "\xf0\x9f\x98\x80");  // U+1F600, in no legacy code
    std::string withNul = utf8;
    withNul[2 * 1024 * 1024 + 5] = '\0';
    std::string withCtrlZ = utf8 + "\x1a";
    for (const bool toStandardOutput : {false, true}) {
        const std::vector<std::string> output = {toStandardOutput ? "/O" : "/O-"};
        std::vector<std::string> options = {"/S"};
        options.insert(options.end(), output.begin(), output.end());
        expectSameRuns(unconvertible, options, toStandardOutput);
        expectSameRuns(withNul, options, toStandardOutput);
        options.push_back("/Z");
        expectSameRuns(withCtrlZ, options, toStandardOutput);
    }
    const FileRun left = runWith(unconvertible, {"/S", "/TH4"}, false);
    EXPECT_TRUE(left.file == unconvertible);
    EXPECT_NE(left.outcome.console.find("Skipped"), std::string::npos);
}

// A NUL in a later chunk, which the parallel road's reader finds ahead of the main thread: at
// the very last byte of a chunk, which it reads as one unit, and at the end of the file; in
// UTF-16 the unit U+0000, and two zero bytes of neighbouring units that make none. Converted in
// place with the code detected, a NUL makes the file binary and it is left as it was; with /O
// or a forced code it is converted like any other character; the same on one thread and on
// several.
TEST(Threads, NulAtTheLastByteOfAChunk) {
    const std::string lines = iconvOf(largeSjis(2 * capacity), "SHIFT_JIS", "UTF-8");
    std::string secondChunkEnd = lines.substr(0, lines.rfind('\n', 2 * capacity - 2) + 1);
    secondChunkEnd.append(2 * capacity - 1 - secondChunkEnd.size(), 'a');
    secondChunkEnd += '\0';
    secondChunkEnd += lines.substr(0, lines.rfind('\n', capacity / 2) + 1);
    std::string fileEnd = lines.substr(0, lines.rfind('\n', 2 * capacity + 1000) + 1);
    fileEnd.append(2 * capacity + 1000 - fileEnd.size(), 'a');
    fileEnd += '\0';
    // UTF-16LE behind its mark: every even offset starts a unit.
    std::string utf16 = "\xff\xfe" + iconvOf(lines, "UTF-8", "UTF-16LE");
    utf16.resize(2 * capacity + capacity / 2);
    std::string nulUnit = utf16;
    nulUnit.replace(2 * capacity - 2, 2, std::string(2, '\0'));
    std::string zeroBytesOfTwoUnits = utf16;
    zeroBytesOfTwoUnits.replace(2 * capacity - 2, 4, std::string("a\0\0\x4e", 4));  // U+0061 U+4E00

    struct Placement {
        const char* name;
        const std::string* text;
        bool nul;  // the text holds a NUL of its code
        std::vector<std::string> detected, forced;
        const char* from;  // the codes, as iconv names them
        const char* to;
    };
    const Placement placements[] = {
        {"a NUL at the second chunk's last byte", &secondChunkEnd, true, {"/S"}, {"/S", "/IW"}, "UTF-8", "SHIFT_JIS"},
        {"a NUL at the file's last byte", &fileEnd, true, {"/S"}, {"/S", "/IW"}, "UTF-8", "SHIFT_JIS"},
        {"U+0000 as the second chunk's last unit", &nulUnit, true, {"/W"}, {"/W", "/IW16"}, "UTF-16", "UTF-8"},
        {"zero bytes of two units across two chunks",
         &zeroBytesOfTwoUnits,
         false,
         {"/W"},
         {"/W", "/IW16"},
         "UTF-16",
         "UTF-8"},
    };
    for (const Placement& placement : placements) {
        struct Way {
            const char* name;
            std::vector<std::string> options;
            bool toStandardOutput;
            bool binary;
        };
        std::vector<std::string> toOutput = placement.detected;
        toOutput.push_back("/O");
        const Way ways[] = {
            {"in place", placement.detected, false, placement.nul},
            {"to standard output", toOutput, true, false},
            {"a forced code", placement.forced, false, false},
        };
        for (const Way& way : ways) {
            SCOPED_TRACE(::testing::Message() << placement.name << ", " << way.name);
            expectSameRuns(*placement.text, way.options, way.toStandardOutput);
            for (const char* threads : {"/TH2", "/TH3"}) {
                std::vector<std::string> options = way.options;
                options.push_back(threads);
                const FileRun run = runWith(*placement.text, options, way.toStandardOutput);
                EXPECT_EQ(run.outcome.console.find("May be binary file.") != std::string::npos, way.binary)
                    << threads << ": " << run.outcome.console;
                EXPECT_EQ(run.outcome.exitCode, 0) << threads;
                if (way.binary || way.toStandardOutput) {
                    EXPECT_TRUE(run.file == *placement.text) << threads;
                }
                if (!way.binary) {
                    const std::string& converted = way.toStandardOutput ? run.outcome.output : run.file;
                    EXPECT_TRUE(converted == iconvOf(*placement.text, placement.from, placement.to)) << threads;
                }
            }
        }
    }
}

TEST(Threads, SettingWords) {
    ScratchDirectory directory;
    writeBytes(directory / "a.txt", "abc\n");
    for (const char* word : {"/TH0", "/TH65", "/TH01", "/TH", "/THX"}) {
        const Outcome outcome = convertFiles(directory, {word, "a.txt"});
        EXPECT_EQ(outcome.exitCode, 255) << word;
    }
    for (const char* word : {"/TH1", "-th16", "/TH64"}) {
        EXPECT_EQ(convertFiles(directory, {word, "/E", "a.txt"}).exitCode, 0) << word;
    }
    Invocation how;
    how.directory = directory.path();
    how.xelVariable = "/TH2";
    how.arguments = {"/E", "a.txt"};
    EXPECT_EQ(runXel(how).exitCode, 0);
}

// Where no thread can be started (a user at the limit of their processes), the file is converted
// on the one thread all the same, and nothing of it is lost.
TEST(Threads, NoThreadToStartLeavesTheOneThreadRoad) {
    constexpr uid_t nobody = 65534;
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as a user whose process count it limits";
    if (builtWithSanitizer) GTEST_SKIP() << "a sanitizer's runtime needs threads of its own";
    SKIP_UNLESS_USER_MAY_RUN_XEL(nobody);
    if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed";
    ScratchDirectory directory;
    chmod(directory.path().c_str(), 0777);
    const std::string text = largeSjis(3 << 20);
    writeBytes(directory / "big.txt", text);
    chown((directory / "big.txt").c_str(), nobody, nobody);
    Invocation how;
    how.directory = directory.path();
    how.user = nobody;
    how.runThrough = {"/usr/bin/prlimit", "--nproc=1"};  // the run itself is the one process
    how.arguments = {"/QQ", "/O", "/W", "/TH4", "big.txt"};
    how.output = Output::file;
    const Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
    EXPECT_TRUE(outcome.output == iconvOf(text, "SHIFT_JIS", "UTF-8"));
}

// Under a limit on the address space (ulimit -v) at which one thread converts a file, more
// threads convert it too, to the same bytes: the parallel road takes its memory before it starts
// and leaves the file to the one-thread road where it cannot have it. Swept from the lowest
// limit at which one thread converts to 64 MiB above it: threads with stacks of the default size
// (the stack limit, 8 MiB) ran out in bands of limits 30 to 50 MiB.
TEST(Threads, WhereOneThreadFitsTheAddressSpaceSoDoSeveral) {
    if (builtWithSanitizer) GTEST_SKIP() << "a sanitizer's runtime needs its own address space";
    ScratchDirectory directory;
    writeBytes(directory / "big.txt", largeSjis(5 << 20));
    const auto convertUnder = [&](std::optional<rlim_t> limit, const char* threads) {
        Invocation how;
        how.directory = directory.path();
        how.arguments = {"/QQ", "/O", "/E", threads, "big.txt"};
        how.output = Output::file;
        how.addressSpaceLimit = limit;
        return runXel(how);
    };
    const Outcome unlimited = convertUnder(std::nullopt, "/TH1");
    ASSERT_EQ(unlimited.exitCode, 0) << unlimited.console;
    const auto converts = [&](const Outcome& outcome) {
        return outcome.exitCode == 0 && outcome.output == unlimited.output;
    };
    constexpr rlim_t mebibyte = 1 << 20;
    rlim_t lowest = 2 * mebibyte;
    while (!converts(convertUnder(lowest, "/TH1"))) {
        lowest += mebibyte / 4;
        if (lowest > 256 * mebibyte) GTEST_SKIP() << "one thread converts under no limit up to 256 MiB";
    }
    int limitsTried = 0;
    for (rlim_t limit = lowest; limit < lowest + 64 * mebibyte;
         limit += limit < lowest + 2 * mebibyte ? mebibyte / 8 : 2 * mebibyte) {
        // Close to its lowest limit one thread itself fails at some limits and not at others (the
        // pool is sized from the room left): only where it converts must the others.
        if (limit != lowest && !converts(convertUnder(limit, "/TH1"))) continue;
        ++limitsTried;
        for (const char* threads : {"/TH2", "/TH3", "/TH4"}) {
            const Outcome outcome = convertUnder(limit, threads);
            EXPECT_TRUE(converts(outcome))
                << threads << " under " << limit / 1024 << " KiB: exit " << outcome.exitCode << " " << outcome.console;
        }
    }
    EXPECT_GT(limitsTried, 20);
}

}  // namespace
}  // namespace xel::e2e
