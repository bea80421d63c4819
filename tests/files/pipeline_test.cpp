// The per-file pipeline with small pools that a real run never gets: two-block mode, in which a
// file's output overtakes its input after one block, and three blocks, whose capacity is one
// block. Every layout must give the same converted file. Also what a file meets before anything
// is read: an interrupt that waits, and a file that is no longer what its entry says.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/converted_files.h"
#include "files/current_file.h"
#include "files/pipeline.h"
#include "files/run_state.h"
#include "platform/interrupts.h"
#include "report/run_end.h"
#include "report/status_lines.h"
#include "support/redirect.h"
#include "support/scratch_directory.h"
#include "support/settings_for_tests.h"

namespace xel {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Shift-JIS text with half-width katakana, which EUC writes in two bytes, and its EUC form.
struct Sample {
    std::string sjis;
    std::string euc;
};

Sample sampleOfSize(std::size_t size, std::size_t kanaEvery) {
    Sample sample{"\x88\x9f", "\xb0\xa1"};
    for (std::size_t i = 0; sample.sjis.size() < size; ++i) {
        if (i % kanaEvery == 0) {
            sample.sjis += '\xb1';
            sample.euc += "\x8e\xb1";
        } else {
            sample.sjis += 'a';
            sample.euc += 'a';
        }
    }
    return sample;
}

class SmallPoolPipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        settingsForTests() = RunSettings{};
        settingsForTests().quiet = 1;
        settingsForTests().quieter = 1;
        settingsForTests().displayMode = 2;
        settingsForTests().outputCode = codeEuc;
    }
    void TearDown() override {
        usePool(22);  // as a real run has it, for the tests after
    }

    // A pool of the given number of blocks, sized through the free-memory figure.
    static void usePool(int blocks) { sizeBlockPoolForTests(runState.pool, blocks * 32768 + 1024); }

    // a.txt holds the text, and no temporary file is left.
    void expectFileHolds(const std::string& text) const {
        EXPECT_TRUE(readFile(directory / "a.txt") == text);
        EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
    }

    // Converts a.txt holding content, through an entry that was listed with listedSize bytes
    // (the content's size unless given).
    void convert(const std::string& content, std::int64_t listedSize = -1) {
        const fs::path path = directory / "a.txt";
        std::ofstream(path, std::ios::binary) << content;
        FileEntry entry;
        entry.name = makeShortString("a.txt");
        entry.attribute = 0x20;
        entry.size = listedSize >= 0 ? listedSize : static_cast<std::int64_t>(content.size());
        entry.hostPath = path.string();
        EXPECT_EQ(locatePath(path.string(), entry.location), noError);
        forgetConvertedFiles();  // each call is a run of its own, on a file of the same inode
        processFile(&entry, ShortString{});
    }

    testing::ScratchDirectory directory;
};

TEST_F(SmallPoolPipelineTest, EveryLayoutGivesTheSameFile) {
    struct Case {
        const char* name;
        int blocks;
        std::size_t size;
        std::size_t kanaEvery;
    };
    const Case cases[] = {
        {"two blocks, in memory", 2, 20000, 50},
        {"two blocks, one full block whose output outgrows it", 2, 32768, 3},
        {"two blocks, streaming", 2, 5 * 32768 + 99, 7},
        {"three blocks, in memory with growth", 3, 32768, 1},
        {"three blocks, streaming", 3, 4 * 32768 + 1, 2},
        {"twenty blocks, output far ahead of its input", 20, 10 * 32768, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        usePool(c.blocks);
        ASSERT_EQ(runState.pool.blockCount, c.blocks);
        const Sample sample = sampleOfSize(c.size, c.kanaEvery);
        convert(sample.sjis);
        expectFileHolds(sample.euc);
        EXPECT_FALSE(runState.statusLineOpen);
    }
}

// A first chunk of ASCII, then Kanji: detection reads on past it, and the file is converted
// from its start, in every layout that streams; a NUL in a chunk after the first leaves it as it
// was, whether detection or the conversion reads that chunk.
TEST_F(SmallPoolPipelineTest, KanjiOrNulPastTheFirstChunk) {
    struct Layout {
        const char* name;
        int blocks;
    };
    const Layout layouts[] = {{"two blocks", 2}, {"three blocks", 3}, {"five blocks", 5}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        usePool(layout.blocks);
        const auto chunk = static_cast<std::size_t>(runState.pool.capacity);
        const std::string ascii(2 * chunk + 5, 'a');
        const Sample sample = sampleOfSize(chunk + 300, 3);
        convert(ascii + sample.sjis);
        expectFileHolds(ascii + sample.euc);

        // Decided in the first chunk, a NUL two chunks on is met by the conversion.
        std::string withNul = sample.sjis + std::string(2 * chunk, 'b');
        withNul[withNul.size() - 100] = '\0';
        convert(withNul);
        expectFileHolds(withNul);

        // Met while detection reads on.
        std::string asciiWithNul = ascii + sample.sjis;
        asciiWithNul[chunk + 10] = '\0';
        convert(asciiWithNul);
        expectFileHolds(asciiWithNul);
    }
}

TEST_F(SmallPoolPipelineTest, NewlinesAndCtrlZInTwoBlockStreaming) {
    settingsForTests().newlineMode = 1;
    settingsForTests().removeCtrlZ = 1;
    usePool(3);  // one block is given up for the newline buffer
    ASSERT_TRUE(runState.pool.twoBlockMode);
    std::string sjis = "\x88\x9f";
    std::string euc = "\xb0\xa1";
    while (sjis.size() < 3 * 32768) {
        sjis += "\xb1x\n";
        euc += "\x8e\xb1x\r\n";
    }
    sjis += '\x1a';
    convert(sjis);
    EXPECT_TRUE(readFile(directory / "a.txt") == euc);
}

// Under /Q no console output acts on an interrupt: the start of the file must, or the file would
// be converted before the end of its Converted line ends the run. In a child process, since the
// interrupt stays recorded.
TEST_F(SmallPoolPipelineTest, InterruptBeforeAFileEndsTheRunWithTheFileUntouched) {
    usePool(22);
    const Sample sample = sampleOfSize(1000, 5);
    const pid_t child = fork();
    if (child == 0) {
        installInterruptHandlers();
        setBreakChecking(false);
        raise(SIGINT);
        try {
            convert(sample.sjis);
        } catch (const RunEnd& end) {
            _exit(end.exitCode);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_TRUE(readFile(directory / "a.txt") == sample.sjis);
}

// All entries of an argument are listed before the first is opened; one emptied in between is
// still "File is empty." when it is opened, and nothing is written.
TEST_F(SmallPoolPipelineTest, FileEmptiedSinceItWasListedIsSkippedAsEmpty) {
    usePool(22);
    settingsForTests().quiet = 0;
    std::string console;
    {
        testing::Redirect toFile(2);
        convert("", 100);
        console = toFile.text();
    }
    EXPECT_EQ(console, "   Skipped: a.txt         File is empty.\n");
    EXPECT_EQ(fs::file_size(directory / "a.txt"), 0u);
    EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
    EXPECT_FALSE(runState.statusLineOpen);
}

// A text that cannot be converted whole stays as it was in every layout, whether the conversion
// stops in memory, after the output has overtaken its input, or while the file streams.
TEST_F(SmallPoolPipelineTest, EveryLayoutLeavesAnUnconvertibleFileAsItWas) {
    const std::string kana = "\xef\xbd\xb1";  // ｱ: three bytes in UTF-8, one in Shift-JIS
    const std::string emoji = "\xf0\x9f\x98\x80";
    struct Case {
        const char* name;
        int blocks;
        std::size_t size;
        std::uint8_t outputCode;
    };
    const Case cases[] = {
        {"two blocks, in memory", 2, 20000, codeSjis},
        {"two blocks, streaming", 2, 5 * 32768 + 99, codeSjis},
        {"three blocks, streaming", 3, 4 * 32768 + 1, codeEuc},
        {"twenty blocks, in memory", 20, 10 * 32768, codeJis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        usePool(c.blocks);
        settingsForTests().outputCode = static_cast<KanjiCode>(c.outputCode);
        std::string text;
        while (text.size() < c.size) text += kana;
        text += emoji;
        convert(text);
        expectFileHolds(text);
        EXPECT_FALSE(runState.statusLineOpen);
    }
}

// UTF-8 output is larger than Shift-JIS input: the file overtakes its input at once and goes
// through the temporary file, which is removed when a pair turns out to have no character.
TEST_F(SmallPoolPipelineTest, GrowingOutputThatMeetsAPairWithoutACharacter) {
    settingsForTests().outputCode = codeUtf8;
    for (int blocks : {2, 3, 20}) {
        SCOPED_TRACE(blocks);
        usePool(blocks);
        std::string sjis = "\x88\x9f";
        while (sjis.size() < 2 * 32768) sjis += "\xb1";
        sjis += "\x85\x40";
        convert(sjis);
        expectFileHolds(sjis);
    }
}

}  // namespace
}  // namespace xel
