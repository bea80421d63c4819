// What xel leaves behind when things go wrong: a disk that fills during a rewrite in place,
// through the temporary file and while streaming; a directory it may not write; a symbolic link
// or a stray file where the temporary file goes; an interrupt in the middle of a conversion.
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <map>

#include "end_to_end/disk_stage.h"
#include "end_to_end/other_user.h"
#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

std::string sjisLines(std::size_t size) {
    static const std::string line = iconvOf(
        "\xe6\x9b\xb8\xe3\x81\x8d\xe8\xbe\xbc\xe3\x81\xbf\xe8\xa9\xa6\xe9\xa8\x93 line\n", "UTF-8", "SHIFT_JIS");
    std::string text;
    while (text.size() + line.size() <= size) text += line;
    text.append(size - text.size(), '.');
    return text;
}

// A run of xel in a directory that is a small tmpfs of its own, mounted in a private mount
// namespace (unshare -rm), optionally filled to the last byte before xel starts.
DiskRun runOnSmallDisk(const std::map<std::string, std::string>& files, int sizeKiB, bool fill,
                       const std::string& xelCall) {
    DiskRun run;
    if (std::system("unshare -rm true > /dev/null 2>&1") != 0) {
        run.skipReason = "no private mount namespace here (unshare -rm)";
        return run;
    }
    const DiskStage stage(files);
    const std::string script =
        "set -e\n"
        "unset XEL\n"
        "mount -t tmpfs -o size=" +
        std::to_string(sizeKiB) +
        "k tmpfs \"$STAGE/disk\"\n"
        "cd \"$STAGE/disk\"\n"
        "cp -p \"$STAGE\"/in/* .\n" +
        (fill ? "dd if=/dev/zero of=.filler bs=4096 2>/dev/null || true\n" : "") + "set +e\n" + xelCall +
        " 2> \"$STAGE/console\"\n"
        "echo $? > \"$STAGE/exit\"\n"
        "rm -f .filler\n"
        "cp -p * \"$STAGE/out/\" 2>/dev/null\n"
        "exit 0\n";
    if (!stage.run(script, "-rm") || !stage.holds("exit")) {
        run.skipReason = "cannot mount a tmpfs in a private mount namespace";
        return run;
    }
    return stage.results();
}

#define SKIP_WITHOUT_SMALL_DISK(run) \
    if (!(run).skipReason.empty()) GTEST_SKIP() << (run).skipReason

TEST(DiskFull, RewriteInPlaceThatCannotReserveLeavesTheOriginal) {
    // Half-width katakana double from Shift-JIS to EUC; 32000 bytes of input still fit in memory.
    std::string original = "\x88\x9f";
    original.append(32000, '\xb1');
    DiskRun run = runOnSmallDisk({{"a.txt", original}}, 256, true, "\"$PROGRAM\" /E /D1 a.txt > /dev/null");
    SKIP_WITHOUT_SMALL_DISK(run);
    EXPECT_EQ(run.exitCode, 101);
    EXPECT_EQ(run.console, runStart + "Converting: a.txt         (Shift-JIS to EUC)\n\nError: Disk full.\n");
    EXPECT_TRUE(run.files["a.txt"] == original);
    EXPECT_EQ(run.files.count("XEL.$$$"), 0u);
}

TEST(DiskFull, RewriteInPlaceThatDoesNotGrowNeedsNoNewRoom) {
    const std::string original = sjisLines(100000);
    DiskRun run = runOnSmallDisk({{"a.txt", original}}, 256, true, "\"$PROGRAM\" /E a.txt > /dev/null");
    SKIP_WITHOUT_SMALL_DISK(run);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.files["a.txt"] == iconvOf(original, "SHIFT_JIS", "EUC-JP"));
}

TEST(DiskFull, ThroughTheTemporaryFileLeavesTheInputUntouched) {
    const std::string original = sjisLines(100000);
    DiskRun run = runOnSmallDisk({{"a.txt", original}}, 256, true, "\"$PROGRAM\" /E /T a.txt > /dev/null");
    SKIP_WITHOUT_SMALL_DISK(run);
    EXPECT_EQ(run.exitCode, 101);
    EXPECT_EQ(run.console, runStart + "\nError: Disk full.\n");
    EXPECT_TRUE(run.files["a.txt"] == original);
}

TEST(DiskFull, WhileStreamingLeavesTheInputUntouched) {
    const std::string original = sjisLines(capacity + 50000);
    DiskRun run = runOnSmallDisk({{"a.txt", original}}, 1024, false, "\"$PROGRAM\" /E /D2 a.txt > /dev/null");
    SKIP_WITHOUT_SMALL_DISK(run);
    EXPECT_EQ(run.exitCode, 101);
    EXPECT_EQ(run.console, runStart + "Converting: a.txt         (Shift-JIS to EUC)\n\n\nError: Disk full.\n");
    EXPECT_TRUE(run.files["a.txt"] == original);
}

TEST(DiskFull, StandardOutputOnAFullDiskInFilterMode) {
    const std::string original = sjisLines(100000);
    DiskRun run = runOnSmallDisk({{"a.txt", original}}, 256, true, "\"$PROGRAM\" /E < a.txt > out.txt");
    SKIP_WITHOUT_SMALL_DISK(run);
    EXPECT_EQ(run.exitCode, 101);
    EXPECT_EQ(run.console, "Error: Disk full.\n");
    EXPECT_TRUE(run.files["a.txt"] == original);
}

TEST(DiskFull, PipedInputNeedsNoRoomInTheTemporaryDirectory) {
    const std::string original = sjisLines(100000);
    DiskRun run = runOnSmallDisk({{"a.txt", original}}, 256, true, "cat a.txt | TMPDIR=. \"$PROGRAM\" /E > /dev/null");
    SKIP_WITHOUT_SMALL_DISK(run);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.console, "");
}

TEST(Faults, DirectoryThatMayNotBeWritten) {
    constexpr uid_t nobody = 65534;
    if (geteuid() == 0) {
        SKIP_UNLESS_USER_MAY_RUN_XEL(nobody);  // root may write any directory
    }
    ScratchDirectory scratch;
    chmod(scratch.path().c_str(), 0755);
    const fs::path directory = scratch / "locked";
    fs::create_directory(directory);
    const std::string small = "\x88\x9f small\n";
    const std::string large = sjisLines(capacity + 1000);
    writeBytes(directory / "small.txt", small);
    writeBytes(directory / "large.txt", large);
    Invocation how;
    how.directory = directory;
    if (geteuid() == 0) {
        // Root may write anywhere: run as nobody, owner of the files but not of the directory.
        how.user = nobody;
        chown((directory / "small.txt").c_str(), nobody, nobody);
        chown((directory / "large.txt").c_str(), nobody, nobody);
    }
    chmod(directory.c_str(), 0555);

    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string console;
    };
    const Case cases[] = {
        {{"/E", "/T", "small.txt"}, 5, runStart + "\nError: File access denied.\n"},
        {{"/E", "large.txt"}, 5, runStart + "\nError: File access denied.\n"},
        {{"/E", "small.txt"}, 0, runStart + " Converted: small.txt     (Shift-JIS to EUC)\n"},  // in place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        how.arguments = c.arguments;
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.console, c.console);
    }
    EXPECT_EQ(readBytes(directory / "small.txt"), "\xb0\xa1 small\n");
    EXPECT_TRUE(readBytes(directory / "large.txt") == large);
    EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
    chmod(directory.c_str(), 0755);
}

// What another user planted at "XEL.$$$" (a link to a file of theirs, a leftover of a crash) is
// never followed, reused or removed: each temporary file is a new file of a name of its own.
TEST(Faults, WhatStandsAtTheTemporaryNameIsLeftAloneAndNeverFollowed) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"/E", "/T"}, std::vector<std::string>{"/E"}}) {
        for (const bool link : {true, false}) {
            SCOPED_TRACE(std::string(options.size() == 2 ? "/T" : "streaming") + (link ? ", a link" : ", a leftover"));
            ScratchDirectory directory;
            const std::string original = options.size() == 2 ? std::string("\x88\x9f text") : sjisLines(capacity + 10);
            writeBytes(directory / "a.txt", original);
            writeBytes(directory / "victim", "keep me");
            int held = -1;  // a lock anyone who can read the leftover may hold
            if (link) {
                fs::create_symlink("victim", directory / "XEL.$$$");
            } else {
                writeBytes(directory / "XEL.$$$", std::string(100000, 'z'));
                held = open((directory / "XEL.$$$").c_str(), O_RDONLY);
                ASSERT_EQ(flock(held, LOCK_SH), 0);
            }
            Invocation how;
            how.arguments = options;
            how.arguments.push_back("/O-");
            how.arguments.push_back("a.txt");
            how.directory = directory.path();
            how.timeout = std::chrono::seconds(20);
            const Outcome outcome = runXel(how);
            if (held >= 0) close(held);
            EXPECT_FALSE(outcome.timedOut);
            EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
            EXPECT_EQ(readBytes(directory / "victim"), "keep me");
            if (link) {
                EXPECT_TRUE(fs::is_symlink(directory / "XEL.$$$"));
            } else {
                EXPECT_EQ(readBytes(directory / "XEL.$$$"), std::string(100000, 'z'));
            }
            EXPECT_TRUE(readBytes(directory / "a.txt") == iconvOf(original, "SHIFT_JIS", "EUC-JP"));
            std::size_t names = 0;
            for (const auto& entry : fs::directory_iterator(directory.path())) {
                (void)entry;
                ++names;
            }
            EXPECT_EQ(names, 3u) << "a temporary file was left behind";
        }
    }
}

// A name beginning with "XEL.$$$" may be another run's temporary file, still being written: no
// wildcard takes it, and named exactly it is not a file to convert.
TEST(Faults, NameBeginningWithTheTemporaryNameIsNeverAnInput) {
    ScratchDirectory directory;
    const std::string original = "\x88\x9f";
    for (const char* name : {"XEL.$$$", "XEL.$$$.k3J9xQ"}) writeBytes(directory / name, original);
    Invocation how;
    how.directory = directory.path();
    how.arguments = {"/E", "/O-", "XEL.$$$", "XEL.$$$.k3J9xQ"};
    Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, runStart +
                                   "   Skipped: XEL.$$$       Is not a file.\n"
                                   "   Skipped: XEL.$$$.k3J9xQ Is not a file.\n");
    for (const char* pattern : {"*", "X*.$$$", "XEL.*"}) {
        SCOPED_TRACE(pattern);
        how.arguments = {"/E", "/O-", pattern};
        outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.console, runStart + "Error: File not found.\n");
    }
    for (const char* name : {"XEL.$$$", "XEL.$$$.k3J9xQ"}) {
        EXPECT_EQ(readBytes(directory / name), original);
    }
}

// Two files for a run to be interrupted in: a.txt large enough that a signal sent as soon as its
// conversion starts lands while it is still being converted even on a fast machine, and b.txt.
struct FilesToInterrupt {
    ScratchDirectory directory;
    const std::string first = sjisLines(60 * capacity);
    const std::string second = "\x88\x9f second\n";

    FilesToInterrupt() {
        writeBytes(directory / "a.txt", first);
        writeBytes(directory / "b.txt", second);
    }

    // The run ended between the files: a.txt untouched or wholly converted, b.txt untouched.
    void expectNothingHalfWritten() const {
        const std::string afterFirst = readBytes(directory / "a.txt");
        EXPECT_TRUE(afterFirst == first || afterFirst == iconvOf(first, "SHIFT_JIS", "EUC-JP"))
            << "a.txt is neither untouched nor wholly converted";
        EXPECT_EQ(readBytes(directory / "b.txt"), second);
        EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
    }
};

TEST(Interrupts, EndTheRunBetweenFilesWithNothingHalfWritten) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const FilesToInterrupt files;
        Invocation how;
        how.arguments = {"/E", "/D2", "a.txt", "b.txt"};
        how.directory = files.directory.path();
        bool sent = false;
        signalWhenShown(how, "Converting: a.txt", signal, sent);
        const Outcome outcome = runXel(how);
        EXPECT_TRUE(sent);
        EXPECT_EQ(outcome.exitCode, 255);
        EXPECT_EQ(outcome.console.find("Error"), std::string::npos) << outcome.console;
        files.expectNothingHalfWritten();
    }
}

// Under /Q nothing reaches the console after the banner, so no console output acts on the
// interrupt: the end of a converted file and the start of the next one must, before b.txt is
// touched.
TEST(Interrupts, QuietRunStillEndsBeforeTheNextFile) {
    const FilesToInterrupt files;
    Invocation how;
    how.arguments = {"/E", "/Q", "a.txt", "b.txt"};
    how.directory = files.directory.path();
    bool sent = false;
    // The banner is the last thing shown before a.txt starts.
    signalWhenShown(how, banner, SIGINT, sent);
    const Outcome outcome = runXel(how);
    EXPECT_TRUE(sent);
    EXPECT_EQ(outcome.exitCode, 255);
    EXPECT_EQ(outcome.console, banner);
    files.expectNothingHalfWritten();
}

TEST(Interrupts, WaitingForTheTerminalEndsAtOnce) {
    Invocation how;
    how.arguments = {"/E", "/I"};
    how.input = Input::terminal;
    how.endTerminalInput = false;
    how.output = Output::file;
    how.lateSignal = SIGINT;
    how.lateSignalDelay = std::chrono::milliseconds(300);
    how.timeout = std::chrono::seconds(20);
    const Outcome outcome = runXel(how);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 255);
    EXPECT_EQ(outcome.console, "");
    EXPECT_EQ(outcome.output, "");
}

}  // namespace
}  // namespace xel::e2e
