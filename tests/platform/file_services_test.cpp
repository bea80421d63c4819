// The file services on a scratch directory: error codes, the temporary file (always new, of a
// name of its own, private until it takes the input's owner, group, permissions and attributes),
// the input's lock, the in-place rewrite (the file read, unchanged, its reservation), link
// resolution, short writes, interrupted reads and a piped standard input.
#include "platform/file_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/file_location.h"
#include "platform/interrupts.h"
#include "platform/test_seams.h"
#include "support/posix_acl.h"
#include "support/scratch_directory.h"

namespace xel {
namespace {

namespace fs = std::filesystem;

// Exercises the file services on real files, links, FIFOs and pipes, checking the returned codes
// and also what is left on disk. The helpers let a test follow the steps of a conversion: hold the
// input, take its identity, make a temporary file, prepare it, then replace the input or rewrite
// it in place. The identity taken early is what later calls compare with the file then found under
// the name. Resource limits, a replaced standard input and a pending interrupt would last for the
// whole process, so those tests run in a forked child that reports through its exit code.
class FileServicesTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (directory / name).string(); }

    // The location of a name in the scratch directory, its directory opened as the run opens it.
    FileLocation at(const std::string& name) const {
        FileLocation location;
        EXPECT_EQ(locatePath(path(name), location), noError) << name;
        return location;
    }
    DirectoryRef here() const { return at("x").directory; }

    // Drops the regular flag, which is enough for ordinary files and missing names. The FIFO test
    // calls openForReading itself because there the flag is the point.
    static DosError openRead(const FileLocation& location, Handle& handle) {
        bool regular = false;
        return openForReading(location, handle, regular);
    }

    // Creates a temporary file in the scratch directory; its name goes to name.
    Handle temporary(std::string& name) const {
        Handle handle = -1;
        EXPECT_EQ(createTemporaryFile(here(), name, handle), noError);
        return handle;
    }

    // Takes the identity from the held input just before the call, so the file must count as
    // unchanged. Tests in which the file changes or is swapped call prepareReplacement themselves
    // with an identity taken earlier.
    DosError prepare(Handle temporaryHandle, int input, const std::string& name) const {
        FileIdentity read;
        EXPECT_EQ(identifyHandle(input, read), noError);
        bool changed = false;
        const DosError result = prepareReplacement(temporaryHandle, input, at(name), read, changed);
        EXPECT_FALSE(changed);
        return result;
    }

    // Look at the result before promised: outcome starts as ready, so a call that fails without
    // setting it leaves promised true.
    DosError rewrite(const std::string& name, FileIdentity read, std::int64_t length, Handle& handle,
                     bool& promised) const {
        Rewrite outcome = Rewrite::ready;
        const DosError result = openForRewrite(at(name), read, length, handle, outcome);
        promised = outcome == Rewrite::ready;
        return result;
    }

    // The mode is set by a separate chmod because the umask would cut the mode of a newly created
    // file. The stream is a temporary that ends with its statement, so the text is written out by
    // then.
    void writeFile(const std::string& name, const std::string& text, mode_t mode = 0644) const {
        std::ofstream(path(name), std::ios::binary) << text;
        chmod(path(name).c_str(), mode);
    }

    std::string readFile(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Uses lstat, so a symbolic link is reported as the link itself and not as its target.
    static struct stat statusOf(const std::string& where) {
        struct stat status {};
        EXPECT_EQ(lstat(where.c_str(), &status), 0) << where;
        return status;
    }

    // The handle is closed again, so the identity alone does not keep the inode in use. A test
    // that unlinks the file must hold it open as well.
    FileIdentity identityOf(const std::string& name) const {
        Handle handle = -1;
        EXPECT_EQ(openRead(at(name), handle), noError);
        FileIdentity identity;
        EXPECT_EQ(identifyHandle(handle, identity), noError);
        closeHandle(handle);
        return identity;
    }

    // A read-only handle on a file, as the input of a conversion is held.
    int held(const std::string& name) const {
        const int fd = open(path(name).c_str(), O_RDONLY);
        EXPECT_GE(fd, 0) << name;
        return fd;
    }

    // An extended attribute's value, or "(none)".
    std::string attributeOf(const std::string& name, const char* attribute) const {
        char value[4096];
        const ssize_t size = getxattr(path(name).c_str(), attribute, value, sizeof value);
        return size < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(size));
    }

    testing::ScratchDirectory scratch;
    fs::path directory = scratch.path();
};

// Runs body in a child process and returns its exit status (the body's return value).
template <typename Body>
int inChild(Body body) {
    const pid_t child = fork();
    // _exit runs no destructors or exit handlers, so the fixture of the parent is not torn down
    // from the child. Failed EXPECT checks in the child are lost with it, which is why bodies
    // answer with a distinct number for each failure.
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives a value above 200, apart from the small codes of the bodies:
    // an alarm that goes off (SIGALRM, 14) gives 214.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

TEST(DosErrorFromErrno, MapsTheHostErrorsToTheirDosCodes) {
    // A name that does not exist is 2, while a path that cannot be followed, as with ENOTDIR or
    // ELOOP, is 3. Later tests rely on this split.
    const struct {
        int errorNumber;
        DosError code;
    } table[] = {
        {ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3}, {EMFILE, 4},  {ENFILE, 4},  {EACCES, 5},   {EPERM, 5},
        {EISDIR, 5}, {ETXTBSY, 5}, {EEXIST, 5},       {EBADF, 6}, {EROFS, 150}, {ENXIO, 152}, {ENODEV, 152}, {EIO, 162},
    };
    for (const auto& row : table) {
        EXPECT_EQ(dosErrorFromErrno(row.errorNumber), row.code) << "errno " << row.errorNumber;
    }
}

TEST(DosErrorFromErrno, GivesEveryOtherErrorACodeThatShowsAsDosError) {
    // Only the range 6 to 17 is fixed, not the code within it. The list includes 0, which is no
    // error at all, and 9999, which stands for a number the mapping cannot know.
    for (const int other : {EINVAL, ESPIPE, ENOSPC, ENOMEM, EXDEV, EAGAIN, 0, 9999}) {
        const DosError code = dosErrorFromErrno(other);
        EXPECT_GE(code, 6) << "errno " << other;
        EXPECT_LE(code, 17) << "errno " << other;
    }
}

TEST_F(FileServicesTest, OpenForReadingReportsMissingFilesAndDirectories) {
    Handle handle = -1;
    EXPECT_EQ(openRead(at("missing.txt"), handle), 2);
    FileLocation location;
    // Here a missing directory is 2 and a plain file in its place is 3. findMatches differs: its
    // own tests expect 3 for both.
    EXPECT_EQ(locatePath(path("missing/a.txt"), location), 2);
    writeFile("plain", "x");
    EXPECT_EQ(locatePath(path("plain/a.txt"), location), 3);
}

// The handle keeps the flag of its non-blocking open, which changes nothing for a regular file:
// a read gives the whole file.
TEST_F(FileServicesTest, OpenForReadingGivesAHandleOnARegularFile) {
    writeFile("a.txt", "hello");
    Handle handle = -1;
    ASSERT_EQ(openRead(at("a.txt"), handle), noError);
    EXPECT_GT(handle, 2);
    char buffer[16];
    std::uint32_t got = 0;
    EXPECT_EQ(readHandle(handle, buffer, sizeof buffer, got), noError);
    EXPECT_EQ(std::string(buffer, got), "hello");
    FileIdentity identity;
    EXPECT_EQ(identifyHandle(handle, identity), noError);
    EXPECT_TRUE(identity.isRegular);
    EXPECT_EQ(identity.size, 5);
    EXPECT_EQ(identity.mode, 0644u);
    EXPECT_EQ(closeHandle(handle), noError);
}

// A FIFO is never opened: opening it would release a writer blocked on it, which would then die
// of SIGPIPE when the FIFO is closed again.
TEST_F(FileServicesTest, OpenForReadingNeverOpensAFifo) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    const int status = inChild([&] {
        alarm(5);  // a blocking open would hang here
        const pid_t writer = fork();
        if (writer == 0) {
            // Blocks in its open until a reader comes; exits 3 if one ever does.
            const int fd = open(path("fifo").c_str(), O_WRONLY);
            _exit(fd >= 0 ? 3 : 4);
        }
        Handle handle = -1;
        bool regular = true;
        bool isRegular = true;
        FileLocation fifo = at("fifo");
        if (resolveLinks(fifo, isRegular) != noError || isRegular) return 1;
        if (openForReading(at("fifo"), handle, regular) != noError || regular || handle != -1) return 2;
        usleep(200000);
        int writerStatus = 0;
        const pid_t done = waitpid(writer, &writerStatus, WNOHANG);
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        return done == 0 ? 0 : 5;  // the writer still waits
    });
    EXPECT_EQ(status, 0);
}

TEST_F(FileServicesTest, TemporaryFileIsPrivateUntilItTakesTheInputsPermissions) {
    writeFile("input.txt", "text", 0606);
    // With no umask in force, the 0600 checked below can come only from the way the file is
    // created.
    const mode_t savedMask = umask(0);
    std::string name;
    const Handle handle = temporary(name);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(statusOf(path(name)).st_mode & 07777, 0600u);
    // This umask would cut 0606 down to 0600 if the permissions passed through it, so finding 0606
    // shows that they are set outright.
    umask(077);
    const int input = held("input.txt");
    EXPECT_EQ(prepare(handle, input, "input.txt"), noError);
    close(input);
    umask(savedMask);
    EXPECT_EQ(statusOf(path(name)).st_mode & 07777, 0606u);
    closeHandle(handle);
}

// Another user may plant anything at "XEL.$$$" or at a name like the ones the run makes, and hold
// a lock on it: every temporary file is a new file of its own, and what stands at other names is
// never waited for, opened, followed, truncated or removed.
TEST_F(FileServicesTest, TemporaryFilesAreNewFilesOfTheirOwnThatLeaveWhatStandsThereAlone) {
    writeFile("victim.txt", "precious");
    writeFile("XEL.$$$", "planted", 0666);
    // The shared lock is held through both creations. A service that wanted the plain name for
    // itself would have to wait for it, which the time check below would show.
    const int planted = open(path("XEL.$$$").c_str(), O_RDONLY);
    ASSERT_EQ(flock(planted, LOCK_SH), 0);
    ASSERT_EQ(symlink(path("victim.txt").c_str(), path("XEL.$$$.link").c_str()), 0);
    ASSERT_EQ(mkfifo(path("XEL.$$$.fifo").c_str(), 0644), 0);

    const auto before = std::chrono::steady_clock::now();
    std::string first, second;
    const Handle one = temporary(first);
    const Handle two = temporary(second);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    for (const std::string& name : {first, second}) {
        EXPECT_TRUE(name.starts_with("XEL.$$$.")) << name;
        EXPECT_TRUE(isTemporaryName(name));
        const struct stat status = statusOf(path(name));
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_size, 0);
        EXPECT_EQ(status.st_nlink, 1u);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
    EXPECT_NE(first, second);
    EXPECT_EQ(readFile("XEL.$$$"), "planted");
    EXPECT_EQ(readFile("victim.txt"), "precious");
    EXPECT_TRUE(S_ISLNK(statusOf(path("XEL.$$$.link")).st_mode));
    EXPECT_TRUE(S_ISFIFO(statusOf(path("XEL.$$$.fifo")).st_mode));
    closeHandle(one);
    closeHandle(two);
    close(planted);
}

TEST_F(FileServicesTest, ReplacementTakesTheInputsGroupExtendedAttributesAndAclOnly) {
    writeFile("input.txt", "text", 0640);
    const gid_t group = 4321;
    // Giving a file to another user needs root, both here and when the temporary file takes over
    // the owner.
    ASSERT_EQ(chown(path("input.txt").c_str(), 1234, group), 0) << "needs root";
    const std::string note = "kept through the conversion";
    if (setxattr(path("input.txt").c_str(), "user.note", note.data(), note.size(), 0) != 0)
        GTEST_SKIP() << "no extended attributes on this file system";
    // Owner rw-, user 12345 denied, owning group r--, mask r--, others ---.
    const std::string denying = testing::aclOf({{0x01, 6}, {0x02, 0, 12345}, {0x04, 4}, {0x10, 4}, {0x20, 0}});
    ASSERT_EQ(setxattr(path("input.txt").c_str(), "system.posix_acl_access", denying.data(), denying.size(), 0), 0);
    // The directory's default ACL would give user 23456 the new file.
    const std::string inherited = testing::aclOf({{0x01, 7}, {0x02, 7, 23456}, {0x04, 5}, {0x10, 7}, {0x20, 5}});
    // A default ACL applies to each file created in the directory from now on, so the temporary
    // file starts out with the entry for user 23456 and has to lose it.
    ASSERT_EQ(setxattr(directory.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0), 0);

    const int input = held("input.txt");
    std::string name;
    Handle handle = temporary(name);
    ASSERT_EQ(prepare(handle, input, "input.txt"), noError);
    const struct stat status = statusOf(path(name));
    EXPECT_EQ(status.st_uid, 1234u);
    EXPECT_EQ(status.st_gid, group);
    // On a file with an ACL the group digit of the mode shows the mask. Owner rw-, mask r-- and
    // others --- read as 0640, so this agrees with the ACL checked below.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(attributeOf(name, "user.note"), note);
    EXPECT_EQ(attributeOf(name, "system.posix_acl_access"), denying);
    closeHandle(handle);

    // Without an ACL of its own, the input's file leaves nothing inherited either.
    ASSERT_EQ(removexattr(path("input.txt").c_str(), "system.posix_acl_access"), 0);
    ASSERT_EQ(unlink(path(name).c_str()), 0);
    // The directory still has its default ACL, so this second file inherits again and the
    // preparation must strip it.
    handle = temporary(name);
    ASSERT_EQ(prepare(handle, input, "input.txt"), noError);
    EXPECT_EQ(attributeOf(name, "system.posix_acl_access"), "(none)");
    closeHandle(handle);
    close(input);
}

TEST_F(FileServicesTest, ReplacementRefusesAnInputNameThatNowHoldsAnotherFile) {
    writeFile("input.txt", "text");
    writeFile("other.txt", "another file");
    const int input = held("input.txt");
    std::string name;
    const Handle handle = temporary(name);
    const FileLocation location = at("input.txt");
    FileIdentity read;
    // The identity is taken while the name still leads to the held file; both calls below compare
    // against it.
    ASSERT_EQ(identifyHandle(input, read), noError);
    bool changed = false;
    // The name now leads to the inode of other.txt, while input still refers to the first file,
    // which no longer has a name.
    ASSERT_EQ(rename(path("other.txt").c_str(), path("input.txt").c_str()), 0);
    EXPECT_EQ(prepareReplacement(handle, input, location, read, changed), 5);
    ASSERT_EQ(unlink(path("input.txt").c_str()), 0);
    // The link points at the temporary file itself. It leads to a regular file, but the name still
    // does not hold the file that was read, so the answer is 5 again.
    ASSERT_EQ(symlink(name.c_str(), path("input.txt").c_str()), 0);
    EXPECT_EQ(prepareReplacement(handle, input, location, read, changed), 5);
    closeHandle(handle);
    close(input);
}

// A logger appended a line after the file was read: renaming the conversion over it would lose
// the line, so the file is left as it is now.
TEST_F(FileServicesTest, ReplacementAndRewriteSeeAFileThatChangedSinceItWasRead) {
    writeFile("log.txt", "first line\n");
    const int input = held("log.txt");
    FileIdentity read;
    ASSERT_EQ(identifyHandle(input, read), noError);
    // Appending keeps the inode, so the name still holds the same file, but its size goes from 11
    // to 20 bytes.
    std::ofstream(path("log.txt"), std::ios::app) << "appended\n";

    std::string name;
    const Handle handle = temporary(name);
    bool changed = false;
    // A changed file is reported through the flag with noError, unlike a different file under the
    // name, which is error 5. A caller has to check both.
    EXPECT_EQ(prepareReplacement(handle, input, at("log.txt"), read, changed), noError);
    EXPECT_TRUE(changed);
    EXPECT_EQ(statusOf(path(name)).st_mode & 07777, 0600u);  // nothing given to it
    closeHandle(handle);

    Handle rewritten = -1;
    Rewrite outcome = Rewrite::ready;
    // The in-place path tells the same story through its outcome: no error, but not ready, and the
    // appended line is still there.
    EXPECT_EQ(openForRewrite(at("log.txt"), read, 100, rewritten, outcome), noError);
    EXPECT_EQ(outcome, Rewrite::changed);
    EXPECT_EQ(readFile("log.txt"), "first line\nappended\n");
    close(input);
}

// Locks by what a run does: readers share a file, a rewrite holds it alone, and neither waits.
// A second run on the same file under another name (a hard link) meets the same lock; the lock
// goes with the handle.
TEST_F(FileServicesTest, InputLocksShareReadersAndNeverWait) {
    struct Case {
        LockKind held;
        LockKind asked;
        bool refused;
    };
    const Case cases[] = {
        {LockKind::shared, LockKind::shared, false},
        {LockKind::shared, LockKind::exclusive, true},
        {LockKind::exclusive, LockKind::shared, true},
        {LockKind::exclusive, LockKind::exclusive, true},
    };
    writeFile("a.txt", "text");
    ASSERT_EQ(link(path("a.txt").c_str(), path("b.txt").c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "held " << static_cast<int>(c.held) << ", asked " << static_cast<int>(c.asked));
        const int first = held("a.txt");
        bool inUse = true;
        ASSERT_EQ(lockForConversion(first, c.held, inUse), noError);
        EXPECT_FALSE(inUse);
        const int status = inChild([&] {
            alarm(5);
            const int second = open(path("b.txt").c_str(), O_RDONLY);
            bool busy = false;
            if (lockForConversion(second, c.asked, busy) != noError) return 1;
            return busy == c.refused ? 0 : 2;
        });
        EXPECT_EQ(status, 0);
        close(first);
        const int again = held("b.txt");
        ASSERT_EQ(lockForConversion(again, LockKind::exclusive, inUse), noError);
        EXPECT_FALSE(inUse) << "the lock goes with the handle";
        close(again);
    }
}

// The dry run's prediction reads the host's list of locks: any flock on the file refuses a
// rewrite, an exclusive one a reader too; a lock on another file, or a record lock, refuses
// neither.
TEST_F(FileServicesTest, LockPredictionReadsTheLocksTheHostLists) {
    if (access("/proc/locks", R_OK) != 0) GTEST_SKIP() << "no /proc/locks on this host";
    writeFile("a.txt", "text");
    writeFile("other.txt", "text");
    struct Case {
        const char* name;
        const char* lockedFile;
        int lock;  // a flock operation, or 0 for a record lock over the whole file
        bool rewriteRefused;
        bool readerRefused;
    };
    const Case cases[] = {
        {"no lock", nullptr, 0, false, false},
        {"shared flock", "a.txt", LOCK_SH, true, false},
        {"exclusive flock", "a.txt", LOCK_EX, true, true},
        {"flock on another file", "other.txt", LOCK_EX, false, false},
        {"record lock", "a.txt", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int holder = -1;
        if (c.lockedFile != nullptr) {
            holder = open(path(c.lockedFile).c_str(), O_RDWR);
            if (c.lock != 0) {
                ASSERT_EQ(flock(holder, c.lock), 0);
            } else {
                struct flock whole {};
                whole.l_type = F_WRLCK;
                whole.l_whence = SEEK_SET;
                ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &whole), 0);
            }
        }
        const int input = held("a.txt");
        EXPECT_EQ(wouldBeRefused(input, LockKind::exclusive), c.rewriteRefused);
        EXPECT_EQ(wouldBeRefused(input, LockKind::shared), c.readerRefused);
        close(input);
        if (holder >= 0) close(holder);
    }
}

// The suffix a run tries first may be taken: a file or a link another user planted at that very
// name is never opened, followed or changed, and the run takes another name.
TEST_F(FileServicesTest, TemporaryFileTakesAnotherSuffixWhereTheFirstIsTaken) {
    writeFile("victim.txt", "precious");
    writeFile("XEL.$$$.plant1", "planted", 0666);
    ASSERT_EQ(symlink(path("victim.txt").c_str(), path("XEL.$$$.plant2").c_str()), 0);
    const ino_t plantedInode = statusOf(path("XEL.$$$.plant1")).st_ino;
    overrideTemporarySuffixesForTests({".plant1", ".plant2", ".fresh1"});
    std::string name;
    const Handle handle = temporary(name);
    overrideTemporarySuffixesForTests({});
    ASSERT_GE(handle, 0);
    EXPECT_EQ(name, "XEL.$$$.fresh1");
    std::uint32_t written = 0;
    bool readerGone = false;
    ASSERT_EQ(writeHandle(handle, "converted", 9, written, readerGone), noError);
    struct stat own {};
    ASSERT_EQ(fstat(handle, &own), 0);
    EXPECT_NE(own.st_ino, plantedInode);
    EXPECT_EQ(readFile("XEL.$$$.plant1"), "planted");
    EXPECT_EQ(statusOf(path("XEL.$$$.plant1")).st_mode & 07777, 0666u);
    EXPECT_TRUE(S_ISLNK(statusOf(path("XEL.$$$.plant2")).st_mode));
    EXPECT_EQ(readFile("victim.txt"), "precious");
    EXPECT_EQ(readFile(name), "converted");
    closeHandle(handle);
}

TEST_F(FileServicesTest, DiscardedTemporaryFileLeavesNoName) {
    std::string name;
    Handle handle = temporary(name);
    removeTemporaryFile(handle, here(), name);
    EXPECT_FALSE(fs::exists(path(name)));

    // A file put at the name by someone else is not ours to remove.
    handle = temporary(name);
    ASSERT_EQ(unlink(path(name).c_str()), 0);
    writeFile(name, "not ours");
    // The handle still refers to the unlinked file and keeps its inode in use, so the new file at
    // the name is certain to have a different one.
    removeTemporaryFile(handle, here(), name);
    EXPECT_EQ(readFile(name), "not ours");
}

TEST_F(FileServicesTest, RewriteKeepsTheFileAsItIsUntilItIsCut) {
    writeFile("memo.txt", "original text", 0604);
    const ino_t inode = statusOf(path("memo.txt")).st_ino;
    Handle handle = -1;
    bool promised = false;
    // Asks for room far beyond the present 13 bytes. The room must be promised without the visible
    // size or the content changing, as the checks below show.
    ASSERT_EQ(rewrite("memo.txt", identityOf("memo.txt"), 100000, handle, promised), noError);
    if (!promised) GTEST_SKIP() << "this file system cannot promise room for an overwrite";
    EXPECT_EQ(readFile("memo.txt"), "original text");
    EXPECT_EQ(statusOf(path("memo.txt")).st_size, 13);

    std::uint32_t written = 0;
    bool readerGone = false;
    ASSERT_EQ(writeHandle(handle, "new", 3, written, readerGone), noError);
    EXPECT_EQ(written, 3u);
    // Writing starts at the beginning over the old bytes, so until this cut the file reads
    // "newginal text". The three steps must come in this order: write, cut, close.
    ASSERT_EQ(truncateAtPosition(handle), noError);
    ASSERT_EQ(closeHandle(handle), noError);
    EXPECT_EQ(readFile("memo.txt"), "new");
    const struct stat status = statusOf(path("memo.txt"));
    // The same inode shows that the file was rewritten in place and not replaced by a new one;
    // links to it and its permissions therefore stay.
    EXPECT_EQ(status.st_ino, inode);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
}

TEST_F(FileServicesTest, RewriteThatCannotBeReservedIsDiskFullWithTheFileUntouched) {
    writeFile("memo.txt", "original text");
    Handle handle = -1;
    bool promised = false;
    // Far beyond what any file system can hold: the reservation is refused (EFBIG or ENOSPC).
    const DosError result = rewrite("memo.txt", identityOf("memo.txt"), std::int64_t{1} << 62, handle, promised);
    if (result == noError) {
        // There is a handle to close only when the outcome was ready.
        if (promised) closeHandle(handle);
        GTEST_SKIP() << "this file system does not reserve space";
    }
    EXPECT_EQ(result, errorDiskFull);
    EXPECT_EQ(readFile("memo.txt"), "original text");
}

TEST_F(FileServicesTest, RewriteBeyondTheFileSizeLimitIsDiskFullWithTheFileUntouched) {
    writeFile("memo.txt", std::string(5000, 'o'));
    const FileIdentity memo = identityOf("memo.txt");
    const int status = inChild([&] {
        // Going past the size limit raises SIGXFSZ, which would end the child. With the signal
        // ignored, the host call fails with an error that can be mapped.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        Handle handle = -1;
        bool promised = false;
        // The limit is on the length asked for: 4097 is one byte too many and 4096 just fits,
        // although the file already holds 5000 bytes.
        if (rewrite("memo.txt", memo, 4097, handle, promised) != errorDiskFull) return 1;
        if (rewrite("memo.txt", memo, 4096, handle, promised) != noError) return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("memo.txt"), std::string(5000, 'o'));
}

// The name may be given to another file between the read and the rewrite: a symbolic link to a
// file the attacker may not write, or a file of their own.
TEST_F(FileServicesTest, RewriteWritesOnlyTheFileThatWasRead) {
    writeFile("victim.txt", "precious");
    for (const bool throughLink : {true, false}) {
        SCOPED_TRACE(throughLink ? "symbolic link" : "another file");
        writeFile("memo.txt", "original");
        const int input = held("memo.txt");  // so its inode cannot pass to the planted file
        const FileIdentity read = identityOf("memo.txt");
        ASSERT_EQ(unlink(path("memo.txt").c_str()), 0);
        if (throughLink) {
            ASSERT_EQ(symlink(path("victim.txt").c_str(), path("memo.txt").c_str()), 0);
        } else {
            writeFile("memo.txt", "planted");
        }
        Handle handle = -1;
        bool promised = false;
        // Refused in both cases, whether following the link would reach another file or the name
        // itself now holds one.
        EXPECT_EQ(rewrite("memo.txt", read, 8, handle, promised), 5);
        EXPECT_EQ(readFile("victim.txt"), "precious");
        // readFile follows links, so in the first round it shows the text of victim.txt through
        // memo.txt.
        EXPECT_EQ(readFile("memo.txt"), throughLink ? "precious" : "planted");
        // Frees the name for the next round, in which writeFile would otherwise write through the
        // link into victim.txt.
        unlink(path("memo.txt").c_str());
        close(input);
    }
}

TEST_F(FileServicesTest, RewriteRefusesWhatIsNotARegularFile) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    Handle handle = -1;
    bool promised = false;
    // The FIFO has no reader, so a plain blocking open for writing would hang here instead of
    // answering.
    EXPECT_EQ(rewrite("fifo", FileIdentity{}, 10, handle, promised), 5);
    EXPECT_EQ(rewrite("missing", FileIdentity{}, 10, handle, promised), 2);
}

TEST_F(FileServicesTest, WriteIsOneCallAndAFullFileIsAShortWriteNotAnError) {
    const int status = inChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{10, 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int fd = open(path("out").c_str(), O_RDWR | O_CREAT, 0644);
        std::uint32_t written = 99;
        bool readerGone = true;
        // 16 bytes are offered with room for 10. The call succeeds with written at 10 and does not
        // try the rest, so the caller finds a full disk by comparing the two counts.
        if (writeHandle(fd, "0123456789abcdef", 16, written, readerGone) != noError) return 1;
        if (written != 10 || readerGone) return 2;
        // At the limit nothing more fits: still noError, now with written at 0. Both outputs
        // started with other values, so they must really be set.
        if (writeHandle(fd, "abcdef", 6, written, readerGone) != noError) return 3;
        if (written != 0 || readerGone) return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(FileServicesTest, WriteToAPipeWithoutReaderSaysTheReaderHasGone) {
    // Without this the write would raise SIGPIPE and end the test process before any result came
    // back.
    signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    std::uint32_t written = 99;
    bool readerGone = false;
    EXPECT_EQ(writeHandle(ends[1], "x", 1, written, readerGone), noError);
    EXPECT_EQ(written, 0u);
    // A full file also gives noError with nothing written; this flag is what tells the two apart.
    EXPECT_TRUE(readerGone);
    close(ends[1]);
}

TEST_F(FileServicesTest, ReadOfARegularFileDeliversTheFullCountOrItsEnd) {
    writeFile("data", std::string(40000, 'x'));
    Handle handle = -1;
    ASSERT_EQ(openRead(at("data"), handle), noError);
    static char buffer[32768];
    std::uint32_t got = 0;
    EXPECT_EQ(readHandle(handle, buffer, 32768, got), noError);
    EXPECT_EQ(got, 32768u);
    // 40000 bytes arrive as 32768, then 7232, then 0. A short count is no error, and 0 marks the
    // end of the file.
    EXPECT_EQ(readHandle(handle, buffer, 32768, got), noError);
    EXPECT_EQ(got, 40000u - 32768u);
    EXPECT_EQ(readHandle(handle, buffer, 32768, got), noError);
    EXPECT_EQ(got, 0u);
    closeHandle(handle);
}

TEST_F(FileServicesTest, BlockedReadReturnsNothingWhenInterrupted) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        int ends[2];
        if (pipe(ends) != 0) _exit(1);  // the write end stays open: the read blocks
        installInterruptHandlers();
        setBreakChecking(false);
        char buffer[16];
        std::uint32_t got = 99;
        if (readHandle(ends[0], buffer, sizeof buffer, got) != noError) _exit(2);
        // A count of 0 alone could mean the end of the input. The write end is still open and an
        // interrupt is pending, so the read must have been broken off.
        _exit(got == 0 && isInterruptPending() ? 0 : 3);
    }
    // The child needs this time to install its handlers and block in the read. An interrupt that
    // came before the handlers would end it by signal and fail the WIFEXITED check.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileServicesTest, SeekAndTruncateCutAtTheCurrentPosition) {
    writeFile("data", "0123456789");
    const int fd = open(path("data").c_str(), O_RDWR);
    std::int64_t position = -1;
    // The third argument is the origin: 2 counts from the end, so -1 lands on 9 of 10 bytes; 0
    // counts from the start; 1 with offset 0 only asks for the position.
    EXPECT_EQ(seekHandle(fd, -1, 2, position), noError);
    EXPECT_EQ(position, 9);
    EXPECT_EQ(seekHandle(fd, 4, 0, position), noError);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(truncateAtPosition(fd), noError);
    EXPECT_EQ(seekHandle(fd, 0, 1, position), noError);
    // The cut leaves the position at 4, which is now the end of the file.
    EXPECT_EQ(position, 4);
    closeHandle(fd);
    EXPECT_EQ(readFile("data"), "0123");
}

TEST_F(FileServicesTest, StandardHandlesAreNeverClosed) {
    for (const Handle handle : {standardInput, standardOutput, standardError}) {
        EXPECT_EQ(closeHandle(handle), noError);
        // closeHandle answers noError for these without closing them. F_GETFD would give -1 on a
        // closed descriptor.
        EXPECT_NE(fcntl(handle, F_GETFD), -1) << "handle " << handle;
    }
}

TEST_F(FileServicesTest, TimestampKeepsNanosecondsAndLeavesTheAccessTimeAlone) {
    writeFile("a.txt", "x");
    const int fd = open(path("a.txt").c_str(), O_RDWR);
    const timespec accessed{1000000000, 0};
    // futimens takes the access time first and the modification time second; UTIME_OMIT leaves the
    // second as it is.
    const timespec times[2] = {accessed, {0, UTIME_OMIT}};
    ASSERT_EQ(futimens(fd, times), 0);

    FileTimestamp stamp;
    stamp.modified = {1234567890, 123456789};
    ASSERT_EQ(writeTimestamp(fd, stamp), noError);
    FileTimestamp back;
    ASSERT_EQ(readTimestamp(fd, back), noError);
    EXPECT_EQ(back.modified.tv_sec, 1234567890);
    EXPECT_EQ(back.modified.tv_nsec, 123456789);
    // Nothing reads the file in between, so a different access time could only come from
    // writeTimestamp.
    EXPECT_EQ(statusOf(path("a.txt")).st_atim.tv_sec, accessed.tv_sec);
    closeHandle(fd);
}

TEST_F(FileServicesTest, ReplaceAndResolveLinks) {
    writeFile("from", "new");
    writeFile("to", "old");
    const int from = held("from");
    EXPECT_EQ(replaceFile(here(), "from", "to", from), noError);
    EXPECT_EQ(readFile("to"), "new");
    EXPECT_FALSE(fs::exists(path("from")));
    EXPECT_EQ(replaceFile(here(), "from", "to", from), 5);
    // Another user's file put at the temporary name is never renamed over the input.
    writeFile("from", "planted");
    EXPECT_EQ(replaceFile(here(), "from", "to", from), 5);
    EXPECT_EQ(readFile("to"), "new");
    EXPECT_EQ(readFile("from"), "planted");
    close(from);

    writeFile("target.txt", "x");
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("target.txt", path("link.txt").c_str()), 0);
    ASSERT_EQ(symlink("../link.txt", path("sub/chain.txt").c_str()), 0);
    ASSERT_EQ(symlink(path("target.txt").c_str(), path("absolute.txt").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.txt", path("dangling.txt").c_str()), 0);
    ASSERT_EQ(symlink("loop.txt", path("loop.txt").c_str()), 0);
    const ino_t target = statusOf(path("target.txt")).st_ino;
    ASSERT_EQ(symlink("sub", path("directory.txt").c_str()), 0);
    // The walk that also tells the kind of what it ends at: the one look before the open.
    const struct {
        std::string name;
        std::string resolvedName;
        DosError result;
        DosError resultWithKind;
        bool isRegular;
    } table[] = {
        {"link.txt", "target.txt", noError, noError, true},
        {"sub/chain.txt", "target.txt", noError, noError, true},
        {"absolute.txt", "target.txt", noError, noError, true},
        {"target.txt", "target.txt", noError, noError, true},
        {"directory.txt", "sub", noError, noError, false},
        {"dangling.txt", "nowhere.txt", noError, 2, false},  // without the kind, the open reports it
        {"loop.txt", "loop.txt", 3, 3, false},
    };
    for (const auto& row : table) {
        FileLocation withKind = at(row.name);
        bool isRegular = !row.isRegular;
        EXPECT_EQ(resolveLinks(withKind, isRegular), row.resultWithKind) << row.name;
        EXPECT_EQ(isRegular, row.isRegular) << row.name;
        FileLocation location = at(row.name);
        EXPECT_EQ(resolveLinks(location), row.result) << row.name;
        if (row.result != noError) continue;
        EXPECT_EQ(location.name, row.resolvedName) << row.name;
        struct stat status {};
        if (row.resolvedName == "target.txt") {
            ASSERT_EQ(
                fstatat(directoryDescriptor(location.directory), location.name.c_str(), &status, AT_SYMLINK_NOFOLLOW),
                0);
            EXPECT_EQ(status.st_ino, target) << row.name;
        }
    }

    // The walk holds each link's directory: swapping a directory of the path for a link once the
    // location was found changes nothing.
    FileLocation location = at("sub/chain.txt");
    ASSERT_EQ(rename(path("sub").c_str(), path("moved").c_str()), 0);
    ASSERT_EQ(mkdir(path("decoy").c_str(), 0755), 0);
    ASSERT_EQ(symlink("decoy", path("sub").c_str()), 0);
    ASSERT_EQ(symlink("../link.txt", path("decoy/chain.txt").c_str()), 0);
    EXPECT_EQ(resolveLinks(location), noError);
    EXPECT_EQ(location.name, "target.txt");
}

// The child's standard input is a pipe that the parent fills with text and closes.
template <typename Body>
int withPipedStandardInput(const std::string& text, Body body) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        // If the child kept its own copy of the write end, its reads would never meet the end of
        // the input.
        close(ends[1]);
        dup2(ends[0], standardInput);
        close(ends[0]);
        _exit(body());
    }
    // With this copy closed, the child holds the only read end, so writing fails once the child
    // exits instead of blocking on a full pipe.
    close(ends[0]);
    signal(SIGPIPE, SIG_IGN);  // the child may stop reading early
    std::size_t sent = 0;
    // A pipe may take only part of a write, and 100000 bytes need several rounds as the child
    // drains it. A failed write ends the loop, and the exit code of the child decides the test.
    while (sent < text.size()) {
        const ssize_t n = write(ends[1], text.data() + sent, text.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    // This close is the end of input for the child, so it has to come before the wait. The other
    // way round, a child spooling to the end would wait until its alarm.
    close(ends[1]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

TEST_F(FileServicesTest, PipedStandardInputHasNoPositionAndIsNeverCopied) {
    const std::string tmp = directory.string();
    const int status = withPipedStandardInput("abcdefgh", [&] {
        setenv("TMPDIR", tmp.c_str(), 1);
        char buffer[16];
        std::uint32_t got = 0;
        if (!isPipeOrSocket(standardInput)) return 1;
        if (readHandle(standardInput, buffer, 2, got) != noError || got != 2) return 2;
        std::int64_t position = -1;
        if (seekHandle(standardInput, 0, 2, position) == noError) return 3;
        // The pipe goes on where it was.
        if (readHandle(standardInput, buffer, sizeof buffer, got) != noError) return 4;
        if (std::string(buffer, got) != "cdefgh") return 5;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::is_empty(directory));
}

}  // namespace
}  // namespace xel
