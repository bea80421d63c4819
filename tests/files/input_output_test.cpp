// The files of one conversion, driven step by step as the pipeline drives them: the name of an
// input changed between its read and its rewrite in place, the lock of the temporary file held
// until the file has replaced its input, and a temporary file given up.
#include "files/input_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <optional>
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
#include "files/converted_files.h"
#include "files/current_file.h"
#include "files/host_files.h"
#include "files/output_writer.h"
#include "files/run_state.h"
#include "report/run_end.h"
#include "support/scratch_directory.h"
#include "support/settings_for_tests.h"

namespace xel {
namespace {

namespace fs = std::filesystem;

const std::string original = "the original text of the input";
const std::string converted = "the converted text";

class InputOutputTest : public ::testing::Test {
public:
    // The file under test: its state, and the record of its conversion over the host's files,
    // made from the run's settings at its start.
    FileState fileState;
    HostFiles hostFiles{fileState};
    std::optional<FileConversion> conversion;
    FileConversion& file() { return *conversion; }

    void SetUp() override {
        settingsForTests() = RunSettings{};
        sizeBlockPoolForTests(runState.pool, 22 * 32768 + 1024);
        conversion.emplace(kernelSettingsOfRun(), runState.pool, hostFiles);
        fileState.crCarry = 0;
        fileState.newlineConversion = 0;
        write("in.txt", original);
        write("victim.txt", "precious");
        ASSERT_EQ(locatePath(path("in.txt"), fileState.currentLocation), noError);
    }

    void TearDown() override { discardTemporaryFile(fileState); }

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
        ASSERT_EQ(openInput(fileState, file()), InputOpened::opened);
        hostFiles.readBlock(file(), 0, static_cast<std::uint32_t>(original.size()));
        closeInput(fileState);
    }

    // The converted text laid in block 0, as a converter leaves it.
    void layConvertedText() {
        std::copy(converted.begin(), converted.end(), runState.pool.blocks[0]);
        file().plan.outputIndex = 0;
        file().plan.outputRoomLeft = static_cast<std::uint16_t>(blockSize - converted.size());
    }

    static int runEndCode(const std::function<void()>& action) {
        try {
            action();
        } catch (const RunEnd& end) {
            return end.exitCode;
        }
        return 0;
    }

    // Whether any temporary file is left in the scratch directory.
    bool anyTemporaryFile() const {
        for (const auto& entry : fs::directory_iterator(scratch.path())) {
            if (entry.path().filename().string().starts_with("XEL.$$$")) return true;
        }
        return false;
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
        ASSERT_EQ(locatePath(path("in.txt"), fileState.currentLocation), noError);
        readInput();
        swap.swap(*this);
        layConvertedText();
        EXPECT_EQ(runEndCode([this] { writeAllOutput(fileState, file()); }), 5);
        EXPECT_EQ(read("victim.txt"), "precious");
        EXPECT_NE(read("in.txt"), converted);
        EXPECT_FALSE(anyTemporaryFile());
        unlink(path("in.txt").c_str());
    }
}

TEST_F(InputOutputTest, TemporaryFileHasANameOfItsOwnUntilItHasReplacedTheInput) {
    settingsForTests().useTempFile = 1;
    readInput();
    layConvertedText();
    ASSERT_TRUE(writeAllOutput(fileState, file()));  // written and closed as the output
    EXPECT_TRUE(fileState.temporaryFileName.starts_with("XEL.$$$.")) << fileState.temporaryFileName;
    EXPECT_EQ(read(fileState.temporaryFileName), converted);
    EXPECT_EQ(read("in.txt"), original);
    EXPECT_TRUE(replaceInput(fileState));
    EXPECT_EQ(read("in.txt"), converted);
    EXPECT_FALSE(anyTemporaryFile());
}

// Whether the run may rewrite the input is decided by the file as it is when the output opens:
// a line appended since it was read stays, and nothing is written.
TEST_F(InputOutputTest, FileChangedSinceItWasReadIsLeftAsItIsNow) {
    for (const bool throughTemporaryFile : {false, true}) {
        SCOPED_TRACE(throughTemporaryFile ? "through the temporary file" : "in place");
        settingsForTests().useTempFile = throughTemporaryFile ? 1 : 0;
        write("in.txt", original);
        readInput();
        std::ofstream(path("in.txt"), std::ios::app) << "appended";
        layConvertedText();
        if (throughTemporaryFile) {
            ASSERT_TRUE(writeAllOutput(fileState, file()));
            EXPECT_FALSE(replaceInput(fileState));
        } else {
            EXPECT_FALSE(writeAllOutput(fileState, file()));
        }
        EXPECT_EQ(read("in.txt"), original + "appended");
        EXPECT_FALSE(anyTemporaryFile());
        releaseInput(fileState);
    }
}

// Nothing may be allocated between the first write of a rewrite in place and its cut (an
// allocation that fails there would leave new text followed by the old tail): the file is noted
// as converted when its output opens.
TEST_F(InputOutputTest, RewriteInPlaceNotesTheFileAsConvertedBeforeItsFirstWrite) {
    forgetConvertedFiles();
    readInput();
    layConvertedText();
    ASSERT_TRUE(openOutput(fileState, file(), finalOutputLength));
    ASSERT_TRUE(isRewritingInPlace(fileState));
    EXPECT_TRUE(isConvertedAlready(inputFileIdentity(fileState)));
    closeOutput(fileState);
}

TEST_F(InputOutputTest, DiscardedTemporaryFileLeavesTheInputAsItWas) {
    settingsForTests().useTempFile = 1;
    readInput();
    layConvertedText();
    writeAllOutput(fileState, file());
    discardTemporaryFile(fileState);
    EXPECT_FALSE(anyTemporaryFile());
    replaceInput(fileState);  // nothing left to put in place
    EXPECT_EQ(read("in.txt"), original);
}

}  // namespace
}  // namespace xel
