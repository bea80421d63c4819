// A run started without some of its standard handles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/run_xel.h"

namespace xel {
namespace {

using testing::readWholeFile;
using testing::runXelBinary;
using testing::XelInvocation;

TEST(StandardHandles, ClosedOutputAndErrorNeverReachAConvertedFile) {
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("xel-closed-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    { std::ofstream(directory / "a.txt", std::ios::binary) << "\x88\x9f\r\n"; }
    XelInvocation invocation;
    invocation.parameters = {"/E", "a.txt"};
    invocation.directory = directory;
    invocation.closedHandles = {1, 2};
    EXPECT_EQ(runXelBinary(invocation).exitCode, 0);
    EXPECT_EQ(readWholeFile(directory / "a.txt"), "\xb0\xa1\r\n")
        << "converted in place, with no console text inside";
    std::filesystem::remove_all(directory);
}

TEST(StandardHandles, ClosedInputIsNoInput) {
    XelInvocation invocation;
    invocation.standardOutput = "/dev/null";
    invocation.closedHandles = {0};
    const auto result = runXelBinary(invocation);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.console.find("Usage: XEL [options] filenames [options]\n"), std::string::npos);
}

}  // namespace
}  // namespace xel
