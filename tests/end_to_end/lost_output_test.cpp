// Converted text that cannot reach its reader is a failure, never a "Converted" line and exit 0:
// standard output on a device that refuses it (/dev/full) or closed when the run started, piped
// input that cannot be kept. And a file that was finished when an interrupt came is reported
// before the run ends.
#include <gtest/gtest.h>

#include <signal.h>

#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

// Repeats one whole line until the text holds at least size bytes, so it never ends inside a
// double-byte character and may run past size. The line is 14 bytes in Shift-JIS (four characters
// of two bytes, then six of ASCII), so a size of 30 gives three lines, 42 bytes; a size of 0 gives
// an empty text.
std::string sjisLines(std::size_t size) {
    static const std::string line =
        iconvOf("\xe6\x9b\xb8\xe3\x81\x8d\xe8\xbe\xbc\xe3\x81\xbf line\n", "UTF-8", "SHIFT_JIS");
    std::string text;
    while (text.size() < size) text += line;
    return text;
}

TEST(LostOutput, RefusedOrClosedStandardOutputEndsTheRun) {
    const std::string small = "\x88\x9f small\n";
    const std::string large = sjisLines(capacity + 40000);  // written while it streams
    const std::string diskFull = "Error: Disk full.\n";
    const std::string badHandle = "Error: DOS error.\n";
    struct Case {
        const char* name;
        bool closedOutput;  // else /dev/full
        Input input;
        std::vector<std::string> arguments;
        int exitCode;
        std::string console;
    };
    // Runs that name a file print runStart and an empty line before the error, while runs that
    // read standard input print the error alone. A full device ends in 101 and a closed output in
    // 6, for a small file as for one that streams.
    const Case cases[] = {
        {"file in memory to /dev/full",
         false,
         Input::devNull,
         {"/E", "/O", "small.txt"},
         101,
         runStart + "\n" + diskFull},
        {"streaming file to /dev/full",
         false,
         Input::devNull,
         {"/E", "/O", "large.txt"},
         101,
         runStart + "\n" + diskFull},
        {"piped input to /dev/full", false, Input::pipe, {"/E"}, 101, diskFull},
        {"typed input to /dev/full", false, Input::terminal, {"/E", "/I"}, 101, diskFull},
        {"file to a closed output", true, Input::devNull, {"/E", "/O", "small.txt"}, 6, runStart + "\n" + badHandle},
        {"streaming file to a closed output",
         true,
         Input::devNull,
         {"/E", "/O", "large.txt"},
         6,
         runStart + "\n" + badHandle},
        {"piped input to a closed output", true, Input::pipe, {"/E"}, 6, badHandle},
        {"typed input to a closed output", true, Input::terminal, {"/E", "/I"}, 6, badHandle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "small.txt", small);
        writeBytes(directory / "large.txt", large);
        Invocation how;
        how.arguments = c.arguments;
        how.directory = directory.path();
        how.input = c.input;
        how.inputData = small;
        how.output = Output::devFull;
        // Handle 1 is standard output. The output stays devFull in these rows too, so an expected
        // 6 instead of 101 shows that the closed handle is what the run met.
        if (c.closedOutput) how.closedHandles = {1};
        how.timeout = std::chrono::seconds(30);
        const Outcome outcome = runXel(how);
        EXPECT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.console, c.console);
        EXPECT_EQ(readBytes(directory / "small.txt"), small);
        EXPECT_TRUE(readBytes(directory / "large.txt") == large);
    }
}

// The same closed handle ends a run on small.txt with 6 above; an empty file is skipped with
// nothing to write, so the run keeps exit code 0.
TEST(LostOutput, ClosedOutputWithNothingToWriteIsNoFailure) {
    ScratchDirectory directory;
    writeBytes(directory / "empty.txt", "");
    Invocation how;
    how.arguments = {"/E", "/O", "empty.txt"};
    how.directory = directory.path();
    how.closedHandles = {1};
    const Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, runStart + "   Skipped: empty.txt     File is empty.\n");
}

// TMPDIR names a directory that is not there, so a run that had to create a spool file in it would
// fail here.
TEST(LostOutput, PipedInputNeedsNoTemporaryDirectory) {
    Invocation how;
    how.arguments = {"/E"};
    how.input = Input::pipe;
    how.inputData = "\x88\x9f piped\n";
    how.output = Output::file;
    how.environment = {"TMPDIR=/nonexistent/xel-spool"};
    const Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, "");
    EXPECT_EQ(outcome.output, "\xb0\xa1 piped\n");
}

TEST(Interrupts, FileFinishedBeforeTheInterruptIsActedOnIsReportedConverted) {
    ScratchDirectory directory;
    // Large enough that a signal sent when the code suffix shows arrives while a.txt is still
    // being converted: the next console line is its Converted line.
    const std::string first = sjisLines(60 * capacity);
    const std::string second = "\x88\x9f second\n";
    writeBytes(directory / "a.txt", first);
    writeBytes(directory / "b.txt", second);
    // Nine spaces pad the five characters of a.txt to 14 columns, as five spaces do for the nine
    // of empty.txt in the Skipped line above.
    const std::string suffix = "         (Shift-JIS to EUC)";
    const std::string shown = "Converting: a.txt" + suffix + "\n";
    Invocation how;
    how.arguments = {"/E", "/D2", "a.txt", "b.txt"};
    how.directory = directory.path();
    bool sent = false;
    signalWhenShown(how, shown, SIGINT, sent);
    const Outcome outcome = runXel(how);
    // Without the signal both files would be converted, and the checks below would fail for a
    // misleading reason.
    ASSERT_TRUE(sent);
    EXPECT_EQ(outcome.exitCode, 255);
    EXPECT_EQ(outcome.console, runStart + shown + " Converted: a.txt" + suffix + "\n");
    EXPECT_TRUE(readBytes(directory / "a.txt") == iconvOf(first, "SHIFT_JIS", "EUC-JP"));
    // b.txt keeps its Shift-JIS bytes: the run ends after the file in hand and does not go on to
    // the next.
    EXPECT_EQ(readBytes(directory / "b.txt"), second);
}

}  // namespace
}  // namespace xel::e2e
