// Another user acting at the one moment of a run that a race would have to hit: a writer that
// changes what was read and sets the time back, a name given to another file between the lock and
// its check, and between the rename and its check. The other user comes from a library preloaded
// into xel (support/co_user.cpp), which runs a shell command at that moment while xel waits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "end_to_end/preloading.h"
#include "end_to_end/sized_text.h"
#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

// The other user acts at the moment with the shell command.
std::vector<std::string> coUser(const char* moment, const std::string& command) {
    return preloading(XEL_CO_USER, {std::string("XEL_CO_USER_MOMENT=") + moment, "XEL_CO_USER_ACTS=" + command});
}

struct stat statusOf(const fs::path& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status;
}

bool anyTemporaryFile(const ScratchDirectory& directory) {
    for (const auto& entry : fs::directory_iterator(directory.path())) {
        if (entry.path().filename().string().starts_with("XEL.$$$")) return true;
    }
    return false;
}

// The first character of a.txt, 亜, becomes 唖: the size stays, the text is the writer's.
const std::string writerChangesFirstCharacter = "printf '\\210\\240' | dd of=a.txt conv=notrunc status=none";

// The three ways a file is written: in place, through the temporary file asked for, and through
// the temporary file because it is larger than memory (then the writer acts after the first chunk
// was read, before the rest is).
struct Route {
    const char* name;
    std::size_t size;
    std::vector<std::string> options;
};

const Route routes[] = {
    {"in place", 3000, {"/E", "/O-"}},
    {"/T", 3000, {"/E", "/T", "/O-"}},
    {"larger than memory", capacity + 3000, {"/E", "/O-"}},
};

// Runs xel over a.txt, then b.txt, with the other user acting at the moment; the writer's a.txt
// must be left as the writer made it and b.txt converted.
void expectLeftAsTheWriterMadeIt(const Route& route, const std::vector<std::string>& environment,
                                 const ScratchDirectory& directory, const Text& text) {
    Invocation how;
    how.arguments = route.options;
    how.arguments.insert(how.arguments.end(), {"a.txt", "b.txt"});
    how.directory = directory.path();
    how.environment = environment;
    const Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
    EXPECT_NE(outcome.console.find("Skipped: a.txt         File changed while it was read.\n"), std::string::npos)
        << outcome.console;
    EXPECT_TRUE(outcome.console.ends_with(" Converted: b.txt         (Shift-JIS to EUC)\n")) << outcome.console;
    std::string written = text.sjis;
    written.replace(0, 2, "\x88\xa0");
    EXPECT_TRUE(readBytes(directory / "a.txt") == written) << "the writer's change was lost";
    EXPECT_TRUE(readBytes(directory / "b.txt") == text.euc);
    EXPECT_FALSE(anyTemporaryFile(directory));
}

// A logger appends a line once the file has been read (the read stops at the size the open file
// had, so the line is not read): the file grew, and is left as the logger made it, line and all.
TEST(CoUser, LineAppendedAfterTheReadIsSeenAndKept) {
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        ScratchDirectory directory;
        const Text text = textOfSize(route.size, "text");
        writeBytes(directory / "a.txt", text.sjis);
        writeBytes(directory / "b.txt", text.sjis);
        Invocation how;
        how.arguments = route.options;
        how.arguments.insert(how.arguments.end(), {"a.txt", "b.txt"});
        how.directory = directory.path();
        how.environment = coUser("write", "printf 'appended\\n' >> a.txt");
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
        EXPECT_NE(outcome.console.find("Skipped: a.txt         File changed while it was read.\n"), std::string::npos)
            << outcome.console;
        EXPECT_TRUE(readBytes(directory / "a.txt") == text.sjis + "appended\n") << "the logger's line was lost";
        EXPECT_TRUE(readBytes(directory / "b.txt") == text.euc);
        EXPECT_FALSE(anyTemporaryFile(directory));
    }
}

// A writer changes bytes the run has already read, keeps the size and sets the last-written time
// back to the very nanosecond, as touch -r, cp -p and rsync --inplace -t do: the change time,
// which no program can set back, tells. The file is left as the writer made it, and the run goes
// on.
TEST(CoUser, WriterThatSetsTheTimeBackIsSeenByTheChangeTime) {
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        ScratchDirectory directory, elsewhere;
        const Text text = textOfSize(route.size, "text");
        writeBytes(directory / "a.txt", text.sjis);
        writeBytes(directory / "b.txt", text.sjis);
        const struct stat before = statusOf(directory / "a.txt");
        const std::string saved = (elsewhere / "times").string();
        const std::string writer =
            "touch -r a.txt '" + saved + "' && " + writerChangesFirstCharacter + " && touch -r '" + saved + "' a.txt";
        expectLeftAsTheWriterMadeIt(route, coUser("write", writer), directory, text);
        const struct stat after = statusOf(directory / "a.txt");
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "the writer did not set the time back";
    }
}

// Where the change time cannot tell (it moves in coarse steps on some file systems, and two
// changes within one step look alike), the last-written time does, to the nanosecond: a writer
// that sets it back to the same second, but not to the same nanosecond, is seen.
TEST(CoUser, LastWrittenTimeSetBackToTheSameSecondIsSeenByItsNanoseconds) {
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        ScratchDirectory directory;
        const Text text = textOfSize(route.size, "text");
        writeBytes(directory / "a.txt", text.sjis);
        writeBytes(directory / "b.txt", text.sjis);
        const timespec fine[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
        ASSERT_EQ(utimensat(AT_FDCWD, (directory / "a.txt").c_str(), fine, 0), 0);
        if (statusOf(directory / "a.txt").st_mtim.tv_nsec != 123456789) {
            GTEST_SKIP() << "this file system keeps no nanoseconds";
        }
        const std::string writer = writerChangesFirstCharacter + " && touch -m -d @1700000000.987654321 a.txt";
        const std::string libraries = std::string(XEL_CO_USER) + ":" + XEL_REFUSING_FILE_SYSTEM;
        expectLeftAsTheWriterMadeIt(route,
                                    preloading(libraries, {"XEL_CO_USER_MOMENT=write", "XEL_CO_USER_ACTS=" + writer,
                                                           "XEL_CHANGE_TIME_FROZEN=1"}),
                                    directory, text);
        EXPECT_EQ(statusOf(directory / "a.txt").st_mtim.tv_sec, 1700000000);
    }
}

// Another run may put its conversion (or anything) in the file's place between this run's open
// and its lock: the name is checked once the lock is held, and the file now at it is the one
// converted. Converting the file that was opened would put its text over the one now there.
TEST(CoUser, NameGivenToAnotherFileBeforeTheLockConvertsTheFileNowThere) {
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        ScratchDirectory directory;
        const Text first = textOfSize(route.size, "first"), now = textOfSize(route.size, "now");
        writeBytes(directory / "a.txt", first.sjis);
        writeBytes(directory / "now.txt", now.sjis);
        Invocation how;
        how.arguments = route.options;
        how.arguments.push_back("a.txt");
        how.directory = directory.path();
        how.environment = coUser("lock", "mv now.txt a.txt");
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
        EXPECT_TRUE(outcome.console.ends_with(" Converted: a.txt         (Shift-JIS to EUC)\n")) << outcome.console;
        EXPECT_TRUE(readBytes(directory / "a.txt") == now.euc) << "the file now at the name was lost";
        EXPECT_FALSE(fs::exists(directory / "now.txt"));
        EXPECT_FALSE(anyTemporaryFile(directory));
    }
}

// Another user gives the input's name to a file of theirs just after the rename put the
// conversion there: the run must not count the file as converted, since the name no longer
// holds the conversion, and leaves their file alone.
TEST(CoUser, NameGivenToAnotherFileJustAfterTheRenameIsNoSuccess) {
    for (const Route& route : {routes[1], routes[2]}) {
        SCOPED_TRACE(route.name);
        ScratchDirectory directory;
        const Text text = textOfSize(route.size, "text");
        writeBytes(directory / "a.txt", text.sjis);
        writeBytes(directory / "theirs.txt", "their own file");
        Invocation how;
        how.arguments = route.options;
        how.arguments.push_back("a.txt");
        how.directory = directory.path();
        how.environment = coUser("rename", "mv theirs.txt a.txt");
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 5) << outcome.console;
        EXPECT_TRUE(outcome.console.ends_with("Error: File access denied.\n")) << outcome.console;
        EXPECT_EQ(outcome.console.find("Converted"), std::string::npos) << outcome.console;
        EXPECT_EQ(readBytes(directory / "a.txt"), "their own file");
    }
}

}  // namespace
}  // namespace xel::e2e
