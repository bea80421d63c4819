// Files that others act on while a run converts them, and names that are not what they seem: a
// directory of the path swapped for a link, a second run on the same file, an I/O error in the
// middle of a rewrite, names that hold "\", ":" or "*" as real characters, and entries that are
// no files at all (a FIFO with a writer waiting, a socket, a pipe named by /dev/stdin).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

const std::string sjisText = "\x93\xfa\x96\x7b\x8c\xea text\n";  // 日本語 text
const std::string eucText = "\xc6\xfc\xcb\xdc\xb8\xec text\n";

std::string sjisOfSize(std::size_t size) {
    std::string text;
    while (text.size() + sjisText.size() <= size) text += sjisText;
    return text;
}

Outcome convert(const ScratchDirectory& directory, std::vector<std::string> arguments) {
    Invocation how;
    how.arguments = std::move(arguments);
    how.directory = directory.path();
    return runXel(how);
}

// The directory that holds the file is swapped for a link to another directory as soon as the
// temporary file appears in it: every later step stays in the directory that was opened, so the
// other directory's file of the same name is never replaced.
TEST(HostileFiles, DirectorySwappedForALinkDuringTheRunChangesNothing) {
    ScratchDirectory directory;
    fs::create_directories(directory / "shared/sub");
    fs::create_directories(directory / "protected");
    const std::string original = sjisOfSize(4 << 20);  // long enough for the swap to land
    writeBytes(directory / "shared/sub/passwd", original);
    writeBytes(directory / "protected/passwd", "root:x:0:0\n");

    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (directory / "shared/sub").c_str(), IN_CREATE), 0);
    std::atomic<bool> swapped{false};
    std::thread attacker([&] {
        alignas(inotify_event) char events[4096];
        pollfd ready{watch, POLLIN, 0};
        while (!swapped && poll(&ready, 1, 20000) > 0) {
            const ssize_t got = read(watch, events, sizeof events);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0 && std::strncmp(event->name, "XEL.$$$", 7) == 0) {
                    fs::rename(directory / "shared/sub", directory / "shared/real");
                    fs::create_directory_symlink("../protected", directory / "shared/sub");
                    swapped = true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    });
    const Outcome outcome = convert(directory, {"/O-", "/E", "/T", "shared/sub/passwd"});
    attacker.join();
    close(watch);

    ASSERT_TRUE(swapped) << "the temporary file never appeared";
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
    EXPECT_EQ(readBytes(directory / "protected/passwd"), "root:x:0:0\n");
    EXPECT_TRUE(readBytes(directory / "shared/real/passwd") == iconvOf(original, "SHIFT_JIS", "EUC-JP"));
    for (const auto& entry : fs::directory_iterator(directory / "protected")) {
        EXPECT_EQ(entry.path().filename(), "passwd");
    }
}

bool straceWorks() { return system("strace -f -o /dev/null true >/dev/null 2>&1") == 0; }

// In a directory that others may write, another user renames a file of theirs onto the temporary
// file's name once it is written (here while its flush is held up): the run must not rename that
// file over the input, nor call the file converted.
TEST(HostileFiles, FileRenamedOntoTheTemporaryNameIsNeverPutInTheInputsPlace) {
    if (builtWithSanitizer) GTEST_SKIP() << "a sanitizer's runtime does not run under strace";
    if (!straceWorks()) GTEST_SKIP() << "strace cannot trace here";
    ScratchDirectory directory;
    const std::string original = sjisOfSize(2 << 20);
    writeBytes(directory / "passwd", original);
    writeBytes(directory / "mine", "attacker text\n");
    std::atomic<bool> done{false}, swapped{false};
    std::thread attacker([&] {
        std::string name;
        std::uintmax_t lastSize = 0;
        int steady = 0;
        while (!done && !swapped) {
            for (const auto& entry : fs::directory_iterator(directory.path())) {
                if (entry.path().filename().string().starts_with("XEL.$$$")) name = entry.path().string();
            }
            std::error_code error;
            const std::uintmax_t size = name.empty() ? 0 : fs::file_size(name, error);
            steady = !name.empty() && !error && size == lastSize && size > 0 ? steady + 1 : 0;
            lastSize = size;
            if (steady >= 5) {
                fs::rename(directory / "mine", name, error);
                swapped = !error;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    Invocation how;
    how.arguments = {"/O-", "/W", "/T", "passwd"};
    how.directory = directory.path();
    how.runThrough = {"/usr/bin/strace", "-f", "-o", "/dev/null", "-e", "inject=fsync:delay_enter=1500000:when=1"};
    const Outcome outcome = runXel(how);
    done = true;
    attacker.join();
    ASSERT_TRUE(swapped) << "the temporary file was never seen written";
    EXPECT_EQ(outcome.exitCode, 5) << outcome.console;
    EXPECT_TRUE(outcome.console.ends_with("Error: File access denied.\n")) << outcome.console;
    EXPECT_TRUE(readBytes(directory / "passwd") == original);
}

// A link to another run's temporary file is no input either.
TEST(HostileFiles, LinkToATemporaryFileIsNotAFile) {
    ScratchDirectory directory;
    writeBytes(directory / "XEL.$$$.k3J9xQ", sjisText);
    fs::create_symlink("XEL.$$$.k3J9xQ", directory / "l.txt");
    const Outcome outcome = convert(directory, {"/O-", "/E", "l.txt"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, runStart + "   Skipped: l.txt         Is not a file.\n");
    EXPECT_EQ(readBytes(directory / "XEL.$$$.k3J9xQ"), sjisText);
}

// Another run holds the file (under this name or another, a hard link): it is left to that run,
// and the files after it are converted.
TEST(HostileFiles, FileLockedByAnotherRunIsSkippedAsInUse) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"/O-", "/E"}, std::vector<std::string>{"/O-", "/E", "/T"}}) {
        SCOPED_TRACE(options.size() == 3 ? "/T" : "in place");
        ScratchDirectory directory;
        writeBytes(directory / "a.txt", sjisText);
        fs::create_hard_link(directory / "a.txt", directory / "link.txt");
        writeBytes(directory / "b.txt", sjisText);
        const int held = open((directory / "a.txt").c_str(), O_RDONLY);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"link.txt", "b.txt"});
        const Outcome outcome = convert(directory, arguments);
        close(held);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, runStart +
                                       "   Skipped: link.txt      File is in use.\n"
                                       " Converted: b.txt         (Shift-JIS to EUC)\n");
        EXPECT_EQ(readBytes(directory / "a.txt"), sjisText);
        EXPECT_EQ(readBytes(directory / "b.txt"), eucText);
    }
}

// An I/O error while the file is rewritten in place, on a write or on the final cut: the original
// is written back whole before the run ends with the error, also where the converted text has
// long overwritten the original's blocks in memory (a copy of them is kept until the cut).
TEST(HostileFiles, IoErrorDuringARewriteInPlaceWritesTheOriginalBack) {
    if (builtWithSanitizer) GTEST_SKIP() << "a sanitizer's runtime does not run under strace";
    if (!straceWorks()) GTEST_SKIP() << "strace cannot trace here";
    const std::string small = sjisOfSize(3000), large = sjisOfSize(200000);
    const struct {
        const char* name;
        std::string fault;
        std::string original;
        const char* option;
    } cases[] = {
        {"write, growing to UTF-8", "write:error=EIO:when=1", small, "/W"},
        {"cut, shrinking from UTF-8", "ftruncate:error=EIO:when=1", iconvOf(small, "SHIFT_JIS", "UTF-8"), "/S"},
        {"200 KB, the third write", "write:error=EIO:when=3", large, "/E"},
        {"200 KB shrinking from UTF-8, the sixth write", "write:error=EIO:when=6", iconvOf(large, "SHIFT_JIS", "UTF-8"),
         "/S"},
        // A text as long as the original needs no cut: its last write is the last step.
        {"200 KB, the last write", "write:error=EIO:when=7", large, "/E"},
        {"200 KB shrinking from UTF-8, the cut", "ftruncate:error=EIO:when=1", iconvOf(large, "SHIFT_JIS", "UTF-8"),
         "/S"},
        {"the whole capacity, the fifth write", "write:error=EIO:when=5", sjisOfSize(capacity), "/E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "a.txt", c.original);
        Invocation how;
        how.arguments = {"/QQ", "/O-", c.option, "a.txt"};
        how.directory = directory.path();
        how.runThrough = {"/usr/bin/strace", "-f", "-o", "/dev/null", "-e", "inject=" + c.fault};
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 162) << outcome.console;
        EXPECT_EQ(outcome.console, "Error: Critical error.\n");
        EXPECT_TRUE(readBytes(directory / "a.txt") == c.original);

        // Without the fault the same run rewrites the file in place (it keeps its inode).
        const ino_t before = inodeOf(directory / "a.txt");
        how.runThrough.clear();
        EXPECT_EQ(runXel(how).exitCode, 0);
        EXPECT_EQ(inodeOf(directory / "a.txt"), before);
        EXPECT_FALSE(readBytes(directory / "a.txt") == c.original);
    }
}

// The shell and find hand over real names: a name that exists is that file, whatever "\", ":"
// or "*" it holds. Only a name that names nothing is read as a DOS pattern.
TEST(HostileFiles, ExistingNamesAreTakenAsTheyAre) {
    ScratchDirectory directory;
    fs::create_directories(directory / "shared");
    for (const char* name : {"shared/..\\victim.txt", "victim.txt", "*.txt", "other.txt", "a:b.txt", "b.txt"}) {
        writeBytes(directory / name, sjisText);
    }
    const struct {
        const char* argument;
        const char* converted;
    } cases[] = {
        {"shared/..\\victim.txt", "shared/..\\victim.txt"},
        {"*.txt", "*.txt"},
        {"a:b.txt", "a:b.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const Outcome outcome = convert(directory, {"/O-", "/E", c.argument});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
        for (const char* name : {"shared/..\\victim.txt", "victim.txt", "*.txt", "other.txt", "a:b.txt", "b.txt"}) {
            const bool converted = std::string(name) == c.converted;
            EXPECT_EQ(readBytes(directory / name), converted ? eucText : sjisText) << name;
            if (converted) writeBytes(directory / name, sjisText);
        }
    }
    // A name that names nothing is still a pattern.
    const Outcome outcome = convert(directory, {"/O-", "/E", "SHARED\\OTHER*.TXT", "OTHER.*"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
    EXPECT_EQ(readBytes(directory / "other.txt"), eucText);
}

// A FIFO is never opened, not even by the dry run: opening it would release a writer blocked on
// it, which XEL's close would then kill with SIGPIPE.
TEST(HostileFiles, FifoWithAWriterWaitingIsNeverOpened) {
    ScratchDirectory directory;
    ASSERT_EQ(mkfifo((directory / "fifo").c_str(), 0644), 0);
    writeBytes(directory / "a.txt", sjisText);
    const pid_t writer = fork();
    if (writer == 0) {
        alarm(30);
        const int fd = open((directory / "fifo").c_str(), O_WRONLY);  // waits for a reader
        _exit(fd >= 0 ? 3 : 4);
    }
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/O-", "/E", "fifo", "a.txt"}, std::vector<std::string>{"/G", "/E", "*"}}) {
        Invocation how;
        how.arguments = arguments;
        how.directory = directory.path();
        how.output = Output::pipe;  // where the dry run reports
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
        EXPECT_NE((outcome.console + outcome.output).find("Is not a file."), std::string::npos)
            << outcome.console << outcome.output;
    }
    usleep(100000);
    EXPECT_EQ(waitpid(writer, nullptr, WNOHANG), 0) << "the writer was let through";
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(readBytes(directory / "a.txt"), eucText);
}

// A socket or a pipe named through /dev/stdin is no file to convert, and no reason to end the run.
TEST(HostileFiles, SocketsAndNamedPipesAreNotFilesAndTheRunGoesOn) {
    ScratchDirectory directory;
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (directory / "s.sock").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    writeBytes(directory / "z.txt", sjisText);

    Outcome outcome = convert(directory, {"/O-", "/E", "*"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, runStart +
                                   "   Skipped: s.sock        Is not a file.\n"
                                   " Converted: z.txt         (Shift-JIS to EUC)\n");
    writeBytes(directory / "z.txt", sjisText);

    Invocation how;
    how.arguments = {"/O-", "/E", "/dev/stdin", "z.txt"};
    how.directory = directory.path();
    how.input = Input::pipe;
    how.inputData = sjisText;
    outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
    EXPECT_NE(outcome.console.find("Is not a file."), std::string::npos) << outcome.console;
    EXPECT_EQ(readBytes(directory / "z.txt"), eucText);
    close(listener);
}

}  // namespace
}  // namespace xel::e2e
