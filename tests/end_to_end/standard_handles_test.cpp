// A run started without some of its standard handles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "end_to_end/xel_process.h"

namespace xel {
namespace {

using e2e::Invocation;
using e2e::ScratchDirectory;

TEST(StandardHandles, ClosedOutputAndErrorNeverReachAConvertedFile) {
    ScratchDirectory directory;
    e2e::writeBytes(directory / "a.txt", "\x88\x9f\r\n");
    Invocation how;
    how.arguments = {"/E", "a.txt"};
    how.directory = directory.path();
    // POSIX open returns the lowest free descriptor, so with 1 and 2 closed a file the run opens
    // could get one of these numbers and take in the console messages.
    how.closedHandles = {1, 2};
    EXPECT_EQ(e2e::runXel(how).exitCode, 0);
    EXPECT_EQ(e2e::readBytes(directory / "a.txt"), "\xb0\xa1\r\n") << "converted in place, with no console text inside";
}

TEST(StandardHandles, ClosedInputIsNoInput) {
    Invocation how;
    // Only descriptor 0 is closed, so the console text can still be checked: with no arguments
    // either, the run must print its usage and exit with 0.
    how.closedHandles = {0};
    const auto result = e2e::runXel(how);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.console.find("Usage: XEL [options] filenames [options]\n"), std::string::npos);
}

}  // namespace
}  // namespace xel
