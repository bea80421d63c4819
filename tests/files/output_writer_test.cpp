// The output writer against real files: newline conversion with the carried CR, the split of
// large pieces under CR LF conversion, the trailing ^Z, and short writes on disks, devices and
// pipes whose reader has gone.
#include <gtest/gtest.h>

#include <optional>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/current_file.h"
#include "files/host_files.h"
#include "files/input_output.h"
#include "files/output_writer.h"
#include "files/run_state.h"
#include "report/run_end.h"
#include "support/redirect.h"
#include "support/scratch_directory.h"
#include "support/settings_for_tests.h"

namespace xel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A literal becomes a string_view up to its first zero byte, so the texts below may hold CR, LF
// and ^Z but no NUL.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A file that cannot be opened reads as empty, so a test that expects empty content must check
// separately that the file exists.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is closed on return, so the bytes and the new size are in the file before the code
// under test opens it.
void writeFile(const std::string& path, const Bytes& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

// 0 stands for an action that came back without a RunEnd; an exception of another type passes
// through and fails the test.
std::uint8_t runEndCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const RunEnd& end) {
        return end.exitCode;
    }
    return 0;
}

class OutputWriterTest : public ::testing::Test {
protected:
    // The file under test: its state, and the record of its conversion over the host's files,
    // made from the run's settings at its start.
    FileState fileState;
    HostFiles hostFiles{fileState};
    std::optional<FileConversion> conversion;
    FileConversion& file() { return *conversion; }

    void SetUp() override {
        settingsForTests() = RunSettings{};
        settingsForTests().newlineMode = 1;  // so that the pool has its newline buffer
        sizeBlockPoolForTests(runState.pool, 22 * 32768 + 1024);
        settingsForTests().newlineMode = 0;
        inputPath = (directory / "in.txt").string();
        writeFile(inputPath, bytesOf("the original text of the input"));
        ASSERT_EQ(locatePath(inputPath, fileState.currentLocation), noError);
        ASSERT_EQ(openInput(fileState, file()), InputOpened::opened);
        closeInput(fileState);
        conversion.emplace(kernelSettingsOfRun(), runState.pool, hostFiles);
        fileState.crCarry = 0;
        fileState.newlineConversion = 0;
    }

    void TearDown() override {
        closeOutput(fileState);
        discardTemporaryFile(fileState);
    }

    // The input as the run holds it once it has been read: its size and time are those of now.
    void readInputAgain() {
        ASSERT_EQ(openInput(fileState, file()), InputOpened::opened);
        closeInput(fileState);
    }

    void openTemporaryOutput() {
        settingsForTests().useTempFile = 1;
        file().plan.streaming = false;
        hostFiles.openOutput(file());
    }

    std::string temporaryPath() const { return (directory / fileState.temporaryFileName).string(); }

    Bytes closeAndReadTemporary() {
        closeOutput(fileState);
        return readFile(temporaryPath());
    }

    // Lays the output of a conversion into blocks 0, 1, ... as the cursors leave it.
    void layOutput(const Bytes& output) {
        for (std::size_t i = 0; i < output.size(); ++i) {
            runState.pool.blocks[i / blockSize][i % blockSize] = output[i];
        }
        file().plan.outputIndex = static_cast<std::uint16_t>(output.size() / blockSize);
        file().plan.outputRoomLeft = static_cast<std::uint16_t>(blockSize - output.size() % blockSize);
    }

    void setNewlines(std::uint8_t mode) {
        settingsForTests().newlineMode = mode;
        fileState.newlineConversion = mode;
    }

    testing::ScratchDirectory directory;
    std::string inputPath;
};

TEST_F(OutputWriterTest, ConvertsNewlinesAcrossPieces) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::vector<std::string> pieces;
        std::string expected;
    };
    const Case cases[] = {
        {"LF to CR LF", 1, {"A\nB"}, "A\r\nB"},
        {"CR LF stays", 1, {"A\r\nB"}, "A\r\nB"},
        {"lone CR to CR LF", 1, {"A\rB"}, "A\r\nB"},
        {"LF then CR are two newlines", 1, {"\n\rX"}, "\r\n\r\nX"},
        {"CR at the very end", 1, {"A\r"}, "A\r\n"},
        {"to LF", 2, {"A\r\nB\rC\nD"}, "A\nB\nC\nD"},
        {"to CR", 3, {"A\nB\r\nC\rD"}, "A\rB\rC\rD"},
        {"no conversion", 0, {"A\r\n\rB\n\x1A"}, "A\r\n\rB\n\x1A"},
        {"CR LF split between pieces", 1, {"A\r", "\nB"}, "A\r\nB"},
        {"CR then another byte in the next piece", 1, {"A\r", "B"}, "A\r\nB"},
        {"the carried LF alone", 2, {"A\r", "\n", "B"}, "A\nB"},
        {"carried CR then CR LF", 3, {"A\r", "\r\n"}, "A\r\r"},
        {"CR LF split, to CR", 3, {"x\r", "\ny\n"}, "x\ry\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setNewlines(c.mode);
        fileState.crCarry = 0;
        openTemporaryOutput();
        for (const std::string& piece : c.pieces) {
            const Bytes bytes = bytesOf(piece);
            const std::uint16_t handed =
                hostFiles.writeBlock(file(), bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
            EXPECT_EQ(file().bytesWritten, handed);
        }
        EXPECT_EQ(closeAndReadTemporary(), bytesOf(c.expected));
    }
}

TEST_F(OutputWriterTest, PieceOfOnlyTheCarriedLfWritesNothing) {
    setNewlines(1);
    openTemporaryOutput();
    const Bytes first = bytesOf("A\r");
    const Bytes second = bytesOf("\n");
    hostFiles.writeBlock(file(), first.data(), 2, false);
    EXPECT_EQ(hostFiles.writeBlock(file(), second.data(), 1, false), 0);
    EXPECT_EQ(file().bytesWritten, 0);
    EXPECT_EQ(closeAndReadTemporary(), bytesOf("A\r\n"));
}

TEST_F(OutputWriterTest, FullBlockOfLineFeedsToCrLfIsWrittenInTwoHalves) {
    setNewlines(1);
    openTemporaryOutput();
    const Bytes block(blockSize, '\n');
    // The second half's count: each half of 16384 LF bytes becomes 32768 bytes.
    EXPECT_EQ(hostFiles.writeBlock(file(), block.data(), blockSize, false), 32768);
    Bytes expected;
    for (std::uint32_t i = 0; i < blockSize; ++i) {
        expected.push_back('\r');
        expected.push_back('\n');
    }
    EXPECT_EQ(closeAndReadTemporary(), expected);
}

TEST_F(OutputWriterTest, CrLfCutByTheHalfSplitIsOneNewline) {
    setNewlines(1);
    openTemporaryOutput();
    Bytes block(blockSize, 'a');
    block[16383] = '\r';
    block[16384] = '\n';
    hostFiles.writeBlock(file(), block.data(), blockSize, false);
    Bytes expected(16383, 'a');
    expected.push_back('\r');
    expected.push_back('\n');
    expected.insert(expected.end(), 16383, 'a');
    EXPECT_EQ(closeAndReadTemporary(), expected);
}

TEST_F(OutputWriterTest, WriteAllOutputDropsOneTrailingCtrlZ) {
    struct Case {
        const char* name;
        Bytes output;
        bool removeCtrlZ;
        Bytes expected;
    };
    Bytes fullBlock(blockSize - 1, 'a');
    fullBlock.push_back(0x1A);
    Bytes twoBlocks(40000, 'b');
    twoBlocks.back() = 0x1A;
    const Case cases[] = {
        {"final ^Z removed", bytesOf("AB\x1A"), true, bytesOf("AB")},
        {"only one of two", bytesOf("A\x1A\x1A"), true, bytesOf("A\x1A")},
        {"no final ^Z", bytesOf("AB"), true, bytesOf("AB")},
        {"kept without /Z", bytesOf("AB\x1A"), false, bytesOf("AB\x1A")},
        {"^Z alone", bytesOf("\x1A"), true, Bytes{}},
        {"block filled exactly", fullBlock, true, Bytes(blockSize - 1, 'a')},
        {"second block", twoBlocks, true, Bytes(39999, 'b')},
        {"empty output", Bytes{}, true, Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settingsForTests().removeCtrlZ = c.removeCtrlZ;
        settingsForTests().useTempFile = 1;
        file().plan.streaming = false;
        layOutput(c.output);
        writeAllOutput(fileState, file());
        ASSERT_TRUE(std::filesystem::exists(temporaryPath()));
        EXPECT_EQ(readFile(temporaryPath()), c.expected);
    }
}

TEST_F(OutputWriterTest, RewriteInPlaceCutsOrGrowsTheFileToTheConvertedText) {
    struct Case {
        const char* name;
        std::uint8_t newlines;
        Bytes output;
        Bytes expected;
    };
    Bytes longText(70000, 'c');
    longText[32767] = '\r';  // a CR LF across a block boundary, to LF
    longText[32768] = '\n';
    Bytes longExpected(longText.begin(), longText.end());
    longExpected.erase(longExpected.begin() + 32767);
    longExpected.push_back(0x1A);
    longText.push_back(0x1A);
    longText.push_back(0x1A);
    const Case cases[] = {
        {"shorter than the original", 0, bytesOf("short"), bytesOf("short")},
        {"newlines and ^Z", 2, bytesOf("A\r\nB\r\n\x1A"), bytesOf("A\nB\n")},
        {"longer, across blocks", 2, longText, longExpected},
        {"CR LF growth", 1, bytesOf("x\ny\n"), bytesOf("x\r\ny\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(inputPath, bytesOf("the original text of the input"));
        readInputAgain();
        setNewlines(c.newlines);
        fileState.crCarry = 0;
        settingsForTests().removeCtrlZ = 1;
        settingsForTests().useTempFile = 0;
        file().plan.streaming = false;
        layOutput(c.output);
        const std::int64_t length = finalOutputLength(fileState, file());
        EXPECT_EQ(length, static_cast<std::int64_t>(c.expected.size()));
        EXPECT_EQ(fileState.crCarry, 0) << "counting leaves the carried CR alone";
        writeAllOutput(fileState, file());
        EXPECT_EQ(readFile(inputPath), c.expected);
        EXPECT_FALSE(std::filesystem::exists(directory / "XEL.$$$"));
    }
}

TEST_F(OutputWriterTest, StreamingCtrlZAlreadyInTheFileIsCut) {
    for (const bool endsInCtrlZ : {true, false}) {
        SCOPED_TRACE(endsInCtrlZ ? "ends in ^Z" : "ends in a letter");
        settingsForTests().removeCtrlZ = 1;
        file().plan.streaming = true;
        hostFiles.openOutput(file());
        std::memset(runState.pool.blocks[0], 'a', blockSize);
        if (endsInCtrlZ) runState.pool.blocks[0][blockSize - 1] = 0x1A;
        hostFiles.writeBlock(file(), runState.pool.blocks[0], blockSize, false);  // as the cursor flushes a full block
        file().plan.outputIndex = 0;
        file().plan.outputRoomLeft = static_cast<std::uint16_t>(blockSize);
        writeAllOutput(fileState, file());
        EXPECT_EQ(readFile(temporaryPath()).size(), endsInCtrlZ ? blockSize - 1 : blockSize);
    }
}

// Standard output may be a file that goes on beyond what the run writes (opened without
// truncation, as "1<>file" opens it): its last byte is not ours, so a ^Z there stays, and so
// does the ^Z of the output, which cannot be cut without what follows it.
TEST_F(OutputWriterTest, StreamingCtrlZTrimLeavesBytesThatFollowTheOutput) {
    const std::string target = (directory / "existing.bin").string();
    Bytes existing(blockSize + 100, 'x');
    existing.back() = 0x1A;
    writeFile(target, existing);
    Bytes expected;
    {
        testing::Redirect toFile(standardOutput, target.c_str(), O_RDWR);
        settingsForTests().removeCtrlZ = 1;
        settingsForTests().outputToStdout = 1;
        file().plan.streaming = true;
        hostFiles.openOutput(file());
        std::memset(runState.pool.blocks[0], 'a', blockSize);
        runState.pool.blocks[0][blockSize - 1] = 0x1A;
        hostFiles.writeBlock(file(), runState.pool.blocks[0], blockSize, false);  // as the cursor flushes a full block
        file().plan.outputIndex = 0;
        file().plan.outputRoomLeft = static_cast<std::uint16_t>(blockSize);
        expected.assign(runState.pool.blocks[0], runState.pool.blocks[0] + blockSize);
        writeAllOutput(fileState, file());
    }
    expected.insert(expected.end(), existing.begin() + blockSize, existing.end());
    EXPECT_TRUE(readFile(target) == expected);
}

// The limit holds for the whole process, so it is kept to a narrow scope. Only the soft limit is
// lowered, which lets the destructor raise it again; SIGXFSZ stays ignored afterwards.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_IGN);  // past the limit a write fails with EFBIG instead
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

TEST_F(OutputWriterTest, ShortWriteToDiskFileIsDiskFull) {
    openTemporaryOutput();
    const Bytes block(blockSize, 'd');
    {
        FileSizeLimit limit(40000);
        hostFiles.writeBlock(file(), block.data(), blockSize, false);
        EXPECT_EQ(runEndCode([&] { hostFiles.writeBlock(file(), block.data(), blockSize, false); }), 101);
    }
    EXPECT_EQ(readFile(temporaryPath()).size(), 40000u);
}

TEST_F(OutputWriterTest, FinalWriteThatMovesNothingIsRetriedByteByByteThenDiskFull) {
    openTemporaryOutput();
    const Bytes block(blockSize, 'e');
    {
        FileSizeLimit limit(blockSize);
        hostFiles.writeBlock(file(), block.data(), blockSize, false);
        EXPECT_EQ(runEndCode([&] { hostFiles.writeBlock(file(), block.data(), 10, true); }), 101);
    }
    EXPECT_EQ(readFile(temporaryPath()).size(), blockSize);
}

// A reader that has gone stops the output and the run goes on; a device that refuses the text
// (/dev/full) loses it, which ends the run like a full disk.
TEST_F(OutputWriterTest, ShortWriteReturnsOnlyWhenTheReaderHasGone) {
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const Bytes text = bytesOf("some output");
    struct Case {
        const char* name;
        int handle;
        int endCode;
    };
    for (const Case& c : {Case{"pipe without reader", ends[1], 0}, Case{"/dev/full", full, 101}}) {
        SCOPED_TRACE(c.name);
        fileState.outputFile = c.handle;
        std::uint16_t handed = 0;
        EXPECT_EQ(runEndCode([&] { handed = hostFiles.writeBlock(file(), text.data(), 11, true); }), c.endCode);
        EXPECT_EQ(handed, c.endCode == 0 ? 11 : 0);
        EXPECT_EQ(file().bytesWritten, 0);
    }
    close(ends[1]);
    close(full);
    fileState.outputFile = -1;
}

// Runs of different lengths whose joined bytes differ at every offset, as the parallel road hands
// its pieces' buffers to writeRuns.
struct GatheredText {
    std::vector<Bytes> runs;
    Bytes joined;
    std::vector<OutputRun> list;

    explicit GatheredText(std::initializer_list<std::size_t> lengths, bool withNewlines = false) {
        for (const std::size_t length : lengths) {
            Bytes run(length);
            for (auto& byte : run) {
                const std::size_t at = joined.size() + static_cast<std::size_t>(&byte - run.data());
                byte = static_cast<std::uint8_t>('A' + at * 7 % 26);
                if (withNewlines && at % 97 == 0) byte = '\n';
                if (withNewlines && at % 89 == 0) byte = '\r';
            }
            joined.insert(joined.end(), run.begin(), run.end());
            runs.push_back(std::move(run));
        }
        for (const Bytes& run : runs) list.push_back({run.data(), run.size()});
    }
};

// A write cut short in the middle of a batch, by a full disk (the file-size limit) or a device,
// ends the run as a short block write does and leaves exactly the bytes that fitted; newline
// conversion runs over the runs as over blocks.
TEST_F(OutputWriterTest, GatheredWritesKeepTheShortWriteRules) {
    const GatheredText text({5000, 70000, 3, 40000});
    {
        openTemporaryOutput();
        FileSizeLimit limit(50000);  // inside the second run
        EXPECT_EQ(runEndCode([&] { hostFiles.writeRuns(file(), text.list.data(), text.list.size()); }), 101);
        const Bytes written = readFile(temporaryPath());
        EXPECT_TRUE(written == Bytes(text.joined.begin(), text.joined.begin() + 50000));
        closeOutput(fileState);
        discardTemporaryFile(fileState);
    }
    {
        const int full = open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        fileState.outputFile = full;
        EXPECT_EQ(runEndCode([&] { hostFiles.writeRuns(file(), text.list.data(), text.list.size()); }), 101);
        close(full);
        fileState.outputFile = -1;
    }
    {
        const GatheredText lines({100, 30000, 50000, 1}, true);
        setNewlines(1);
        openTemporaryOutput();
        EXPECT_TRUE(hostFiles.writeRuns(file(), lines.list.data(), lines.list.size()));
        const Bytes written = closeAndReadTemporary();
        discardTemporaryFile(fileState);
        setNewlines(1);
        fileState.crCarry = 0;
        openTemporaryOutput();
        hostFiles.writeBlock(file(), lines.joined.data(), blockSize, false);
        hostFiles.writeBlock(file(), lines.joined.data() + blockSize, blockSize, false);
        hostFiles.writeBlock(file(), lines.joined.data() + 2 * blockSize,
                             static_cast<std::uint32_t>(lines.joined.size() - 2 * blockSize), false);
        EXPECT_TRUE(written == closeAndReadTemporary());
        EXPECT_GT(written.size(), lines.joined.size());
    }
}

// A reader that takes part of a batch and goes: what it read is the start of the text, the write
// comes back short with EPIPE, and the output stops without ending the run.
TEST_F(OutputWriterTest, GatheredWriteToAReaderThatGoesStopsTheOutput) {
    std::signal(SIGPIPE, SIG_IGN);
    const GatheredText text({300000, 1, 500000, 200000});
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    Bytes read;
    std::thread reader([&] {
        std::uint8_t buffer[4096];
        while (read.size() < 150000) {
            const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
            if (got <= 0) break;
            read.insert(read.end(), buffer, buffer + got);
        }
        close(ends[0]);
    });
    fileState.outputFile = ends[1];
    bool written = true;
    EXPECT_EQ(runEndCode([&] { written = hostFiles.writeRuns(file(), text.list.data(), text.list.size()); }), 0);
    reader.join();
    EXPECT_FALSE(written);
    EXPECT_GE(read.size(), 150000u);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), text.joined.begin()));
    close(ends[1]);
    fileState.outputFile = -1;
}

// A non-blocking pipe takes a batch a pipe's buffer at a time: each write goes on where the last
// stopped, inside a run or at its end, and the reader gets the whole text in order.
TEST_F(OutputWriterTest, GatheredWriteGoesOnAfterEveryPartialWrite) {
    const GatheredText text({65535, 1, 65536, 100000, 7, 200003});
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    Bytes read;
    std::thread reader([&] {
        std::uint8_t buffer[10007];
        for (;;) {
            const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
            if (got <= 0) break;
            read.insert(read.end(), buffer, buffer + got);
        }
        close(ends[0]);
    });
    fileState.outputFile = ends[1];
    EXPECT_TRUE(hostFiles.writeRuns(file(), text.list.data(), text.list.size()));
    close(ends[1]);
    reader.join();
    EXPECT_TRUE(read == text.joined);
    fileState.outputFile = -1;
}

}  // namespace
}  // namespace xel
