// What xel does where a file system refuses in ways that no file system at hand can be made to
// on demand: a full disk that takes a write whole or not at all, and a file system without
// locks. Both come from a library preloaded into xel (support/refusing_file_system.cpp).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "end_to_end/preloading.h"
#include "end_to_end/sized_text.h"
#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

// The environment that loads the refusing file system into xel, with its settings.
std::vector<std::string> refusing(std::vector<std::string> settings) {
    return preloading(XEL_REFUSING_FILE_SYSTEM, std::move(settings));
}

// A disk file refuses the final write of a file whole: what still fits is written byte by byte
// before the run ends with "Disk full.". A write while the file streams to its output, or one
// that a device refuses, is not retried.
TEST(FullStandardOutput, OnlyAFinalWriteToADiskFileIsRetriedByteByByte) {
    constexpr std::size_t block = 32768;
    const std::size_t streamingSize = capacity + 3 * block + 1000;  // 21 full blocks and a rest
    struct Case {
        const char* name;
        std::size_t size;
        Output output;
        std::size_t room;
        std::size_t written;  // how much of the converted text reaches the output
    };
    const Case cases[] = {
        {"in memory, to a file", 5000, Output::file, 1200, 1200},
        {"in memory, to a terminal", 5000, Output::terminal, 1200, 0},
        {"streaming, a block on the way", streamingSize, Output::file, 2 * block + 1200, 2 * block},
        {"streaming, the last block", streamingSize, Output::file, 21 * block + 600, 21 * block + 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        const Text text = textOfSize(c.size);
        writeBytes(directory / "a.txt", text.sjis);
        Invocation how;
        how.arguments = {"/E", "/O", "a.txt"};
        how.directory = directory.path();
        how.output = c.output;
        how.environment = refusing({"XEL_STANDARD_OUTPUT_ROOM=" + std::to_string(c.room)});
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 101);
        EXPECT_TRUE(outcome.console.ends_with("\nError: Disk full.\n")) << outcome.console;
        const std::string& written = c.output == Output::terminal ? outcome.terminal : outcome.output;
        EXPECT_EQ(written.size(), c.written);
        EXPECT_TRUE(written == text.euc.substr(0, c.written));
        EXPECT_TRUE(readBytes(directory / "a.txt") == text.sjis);
    }
}

// Where the file system has no locks, the input takes none and is converted all the same, in
// place and through the temporary file; a leftover at the temporary name is left alone.
TEST(NoLocks, TheInputIsConvertedWithoutALock) {
    for (const int refusal : {ENOLCK, EOPNOTSUPP}) {
        for (const bool throughTemporaryFile : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "errno " << refusal << (throughTemporaryFile ? ", /T" : ", in place"));
            ScratchDirectory directory;
            ScratchDirectory logDirectory;
            const fs::path log = logDirectory / "refused";
            const Text text = textOfSize(3000);
            writeBytes(directory / "a.txt", text.sjis);
            writeBytes(directory / "XEL.$$$", "an earlier run's text");
            Invocation how;
            how.arguments = {"/E", throughTemporaryFile ? "/T" : "/T-", "/O-", "a.txt"};
            how.directory = directory.path();
            how.environment =
                refusing({"XEL_LOCKS_REFUSED=" + std::to_string(refusal), "XEL_LOCKS_REFUSED_LOG=" + log.string()});
            const Outcome outcome = runXel(how);
            EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
            EXPECT_EQ(outcome.console, runStart + " Converted: a.txt         (Shift-JIS to EUC)\n");
            EXPECT_TRUE(readBytes(directory / "a.txt") == text.euc);
            EXPECT_EQ(readBytes(directory / "XEL.$$$"), "an earlier run's text");
            // The lock was asked for and refused: this run did take the way without locks.
            EXPECT_FALSE(readBytes(log).empty());
        }
    }
}

}  // namespace
}  // namespace xel::e2e
