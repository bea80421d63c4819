// The files of one conversion, driven step by step as the pipeline drives them: the name of an
// input changed between its read and its rewrite in place, the lock of the temporary file held
// until the file has replaced its input, and a temporary file given up.
#include "files/input_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/current_file.h"
#include "files/output_writer.h"
#include "report/run_end.h"
#include "support/scratch_directory.h"

namespace xel {
namespace {

namespace fs = std::filesystem;

const std::string original = "the original text of the input";
const std::string converted = "the converted text";

class InputOutputTest : public ::testing::Test {
public:
    void SetUp() override {
        runSettings = RunSettings{};
        allocateBlockPoolFrom(22 * 32768 + 1024);
        filePlan = FilePlan{};
        crCarry = 0;
        newlineConversion = 0;
        write("in.txt", original);
        write("victim.txt", "precious");
        currentHostPath = path("in.txt");
    }

    void TearDown() override { discardTemporaryFile(); }

    std::string path(const std::string& name) const { return (scratch / name).string(); }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary | std::ios::trunc) << text;
    }

    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // What the pipeline does up to the end of the analysis of a file that fits in memory.
    void readInput() {
        ASSERT_TRUE(openInput());
        readBlock(0, static_cast<std::uint32_t>(original.size()));
        closeInput();
    }

    // The converted text laid in block 0, as a converter leaves it.
    static void layConvertedText() {
        std::copy(converted.begin(), converted.end(), blockPool.blocks[0]);
        filePlan.outputIndex = 0;
        filePlan.outputRoomLeft = static_cast<std::uint16_t>(blockSize - converted.size());
    }

    static int runEndCode(const std::function<void()>& action) {
        try {
            action();
        } catch (const RunEnd& end) {
            return end.exitCode;
        }
        return 0;
    }

    // Whether another open file can take an exclusive lock on the temporary file now.
    bool temporaryFileIsFree() const {
        const int fd = open(path("XEL.$$$").c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        EXPECT_TRUE(free || errno == EWOULDBLOCK);
        close(fd);
        return free;
    }

    testing::ScratchDirectory scratch;
};

TEST_F(InputOutputTest, RewriteInPlaceWritesNothingWhenTheNameNoLongerHoldsTheFileRead) {
    const struct {
        const char* name;
        std::function<void(const InputOutputTest&)> swap;
    } swaps[] = {
        {"symbolic link to another file",
         [](const InputOutputTest& test) {
             unlink(test.path("in.txt").c_str());
             symlink(test.path("victim.txt").c_str(), test.path("in.txt").c_str());
         }},
        {"another file renamed over it",
         [](const InputOutputTest& test) {
             test.write("planted.txt", "planted");
             rename(test.path("planted.txt").c_str(), test.path("in.txt").c_str());
         }},
    };
    for (const auto& swap : swaps) {
        SCOPED_TRACE(swap.name);
        write("in.txt", original);
        currentHostPath = path("in.txt");
        readInput();
        swap.swap(*this);
        layConvertedText();
        EXPECT_EQ(runEndCode(writeAllOutput), 5);
        EXPECT_EQ(read("victim.txt"), "precious");
        EXPECT_NE(read("in.txt"), converted);
        EXPECT_FALSE(fs::exists(path("XEL.$$$")));
        unlink(path("in.txt").c_str());
    }
}

TEST_F(InputOutputTest, TemporaryFileStaysLockedUntilItHasReplacedTheInput) {
    runSettings.useTempFile = 1;
    readInput();
    layConvertedText();
    writeAllOutput();  // written and closed as the output
    EXPECT_EQ(read("XEL.$$$"), converted);
    EXPECT_FALSE(temporaryFileIsFree());
    const int taken = open(path("XEL.$$$").c_str(), O_RDONLY);  // as a waiting process holds it
    replaceInput();
    EXPECT_EQ(read("in.txt"), converted);
    EXPECT_FALSE(fs::exists(path("XEL.$$$")));
    EXPECT_EQ(flock(taken, LOCK_EX | LOCK_NB), 0) << "the lock outlived the rename";
    close(taken);
}

TEST_F(InputOutputTest, DiscardedTemporaryFileLeavesTheInputAsItWas) {
    runSettings.useTempFile = 1;
    readInput();
    layConvertedText();
    writeAllOutput();
    discardTemporaryFile();
    EXPECT_FALSE(fs::exists(path("XEL.$$$")));
    replaceInput();  // nothing left to put in place
    EXPECT_EQ(read("in.txt"), original);
}

}  // namespace
}  // namespace xel
