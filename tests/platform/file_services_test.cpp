// The file services on a scratch directory: error codes, the temporary file (always new, locked,
// private until it takes the input's owner, group, permissions and attributes), the in-place
// rewrite (the file read, its reservation), link resolution, short writes, interrupted reads and
// the spooling of a piped standard input.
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

#include "platform/interrupts.h"
#include "support/posix_acl.h"
#include "support/scratch_directory.h"

namespace xel {
namespace {

namespace fs = std::filesystem;

class FileServicesTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (directory / name).string(); }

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

    static struct stat statusOf(const std::string& where) {
        struct stat status {};
        EXPECT_EQ(lstat(where.c_str(), &status), 0) << where;
        return status;
    }

    FileIdentity identityOf(const std::string& name) const {
        Handle handle = -1;
        EXPECT_EQ(openForReading(path(name), handle), noError);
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
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

TEST(DosErrorFromErrno, MapsTheHostErrorsToTheirDosCodes) {
    const struct {
        int errorNumber;
        DosError code;
    } table[] = {
        {ENOENT, 2},  {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},  {EMFILE, 4},
        {ENFILE, 4},  {EACCES, 5},  {EPERM, 5},        {EISDIR, 5}, {ETXTBSY, 5},
        {EEXIST, 5},  {EBADF, 6},   {EROFS, 150},      {ENXIO, 152}, {ENODEV, 152},
        {EIO, 162},
    };
    for (const auto& row : table) {
        EXPECT_EQ(dosErrorFromErrno(row.errorNumber), row.code) << "errno " << row.errorNumber;
    }
}

TEST(DosErrorFromErrno, GivesEveryOtherErrorACodeThatShowsAsDosError) {
    for (const int other : {EINVAL, ESPIPE, ENOSPC, ENOMEM, EXDEV, EAGAIN, 0, 9999}) {
        const DosError code = dosErrorFromErrno(other);
        EXPECT_GE(code, 6) << "errno " << other;
        EXPECT_LE(code, 17) << "errno " << other;
    }
}

TEST_F(FileServicesTest, OpenForReadingReportsMissingFilesAndDirectories) {
    Handle handle = -1;
    EXPECT_EQ(openForReading(path("missing.txt"), handle), 2);
    EXPECT_EQ(openForReading(path("missing/a.txt"), handle), 2);
    writeFile("plain", "x");
    EXPECT_EQ(openForReading(path("plain/a.txt"), handle), 3);
}

TEST_F(FileServicesTest, OpenForReadingGivesABlockingHandleOnARegularFile) {
    writeFile("a.txt", "hello");
    Handle handle = -1;
    ASSERT_EQ(openForReading(path("a.txt"), handle), noError);
    EXPECT_GT(handle, 2);
    EXPECT_EQ(fcntl(handle, F_GETFL) & O_NONBLOCK, 0);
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

TEST_F(FileServicesTest, OpenForReadingDoesNotBlockOnAFifoWithoutWriter) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    const int status = inChild([&] {
        alarm(5);  // a blocking open would hang here
        Handle handle = -1;
        if (openForReading(path("fifo"), handle) != noError) return 1;
        FileIdentity identity;
        identifyHandle(handle, identity);
        return identity.isRegular ? 2 : 0;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(FileServicesTest, TemporaryFileIsPrivateUntilItTakesTheInputsPermissions) {
    writeFile("input.txt", "text", 0606);
    const mode_t savedMask = umask(0);
    Handle handle = -1;
    const DosError result = createTemporaryFile(path("XEL.$$$"), handle);
    ASSERT_EQ(result, noError);
    EXPECT_EQ(statusOf(path("XEL.$$$")).st_mode & 07777, 0600u);
    umask(077);
    const int input = held("input.txt");
    EXPECT_EQ(prepareReplacement(handle, input, path("input.txt")), noError);
    close(input);
    umask(savedMask);
    EXPECT_EQ(statusOf(path("XEL.$$$")).st_mode & 07777, 0606u);
    closeHandle(handle);
}

TEST_F(FileServicesTest, TemporaryFileRefusesASymbolicLinkInItsPlace) {
    writeFile("victim.txt", "precious");
    ASSERT_EQ(symlink(path("victim.txt").c_str(), path("XEL.$$$").c_str()), 0);
    Handle handle = -1;
    EXPECT_EQ(createTemporaryFile(path("XEL.$$$"), handle), 5);
    EXPECT_EQ(readFile("victim.txt"), "precious");

    // A dangling link is not followed to create its target either.
    ASSERT_EQ(unlink(path("XEL.$$$").c_str()), 0);
    ASSERT_EQ(symlink(path("created-through-link").c_str(), path("XEL.$$$").c_str()), 0);
    EXPECT_EQ(createTemporaryFile(path("XEL.$$$"), handle), 5);
    EXPECT_FALSE(fs::exists(path("created-through-link")));
    EXPECT_TRUE(S_ISLNK(statusOf(path("XEL.$$$")).st_mode));
}

TEST_F(FileServicesTest, TemporaryFileRefusesWhatIsNotARegularFile) {
    Handle handle = -1;
    ASSERT_EQ(mkfifo(path("XEL.$$$").c_str(), 0644), 0);
    EXPECT_EQ(createTemporaryFile(path("XEL.$$$"), handle), 5);
    ASSERT_EQ(unlink(path("XEL.$$$").c_str()), 0);
    ASSERT_EQ(mkdir(path("XEL.$$$").c_str(), 0755), 0);
    EXPECT_EQ(createTemporaryFile(path("XEL.$$$"), handle), 5);
}

// A leftover may have been planted and kept open by someone else: what is written must never be
// visible through that handle.
TEST_F(FileServicesTest, TemporaryFileNeverReusesALeftoverButCreatesItAnew) {
    writeFile("XEL.$$$", "left over from a run that failed", 0666);
    const int planted = open(path("XEL.$$$").c_str(), O_RDWR);
    ASSERT_GE(planted, 0);
    Handle handle = -1;
    ASSERT_EQ(createTemporaryFile(path("XEL.$$$"), handle), noError);
    const struct stat status = statusOf(path("XEL.$$$"));
    struct stat held {};
    fstat(planted, &held);
    EXPECT_NE(status.st_ino, held.st_ino);
    EXPECT_EQ(held.st_nlink, 0u);
    EXPECT_EQ(status.st_size, 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    std::uint32_t written = 0;
    bool readerGone = false;
    ASSERT_EQ(writeHandle(handle, "secret", 6, written, readerGone), noError);
    char seen[64];
    EXPECT_EQ(pread(planted, seen, sizeof seen, 0), 32);
    EXPECT_EQ(std::string(seen, 4), "left");
    close(planted);
    closeHandle(handle);
}

TEST_F(FileServicesTest, LeftoverWithAnotherNameLosesOnlyItsTemporaryName) {
    writeFile("elsewhere.txt", "precious");
    ASSERT_EQ(link(path("elsewhere.txt").c_str(), path("XEL.$$$").c_str()), 0);
    const ino_t leftover = statusOf(path("elsewhere.txt")).st_ino;
    Handle handle = -1;
    ASSERT_EQ(createTemporaryFile(path("XEL.$$$"), handle), noError);
    // The other name keeps the file and its text; the temporary file is a new, private one.
    EXPECT_EQ(readFile("elsewhere.txt"), "precious");
    EXPECT_EQ(statusOf(path("elsewhere.txt")).st_nlink, 1u);
    EXPECT_NE(statusOf(path("XEL.$$$")).st_ino, leftover);
    EXPECT_EQ(statusOf(path("XEL.$$$")).st_mode & 07777, 0600u);
    EXPECT_EQ(statusOf(path("XEL.$$$")).st_size, 0);
    closeHandle(handle);
}

TEST_F(FileServicesTest, SecondProcessWaitsForTheTemporaryFileAndThenTakesAFreshOne) {
    writeFile("input.txt", "original");
    const int input = held("input.txt");
    Handle first = -1;
    ASSERT_EQ(createTemporaryFile(path("XEL.$$$"), first), noError);
    const ino_t firstInode = statusOf(path("XEL.$$$")).st_ino;

    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        close(first);  // the lock belongs to the parent's open file, not to an inherited copy
        Handle second = -1;
        if (createTemporaryFile(path("XEL.$$$"), second) != noError) _exit(1);
        struct stat status {};
        fstat(second, &status);
        if (status.st_ino == firstInode) _exit(2);  // took the file now named input.txt
        if (status.st_size != 0) _exit(3);
        _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the second process did not wait";

    std::uint32_t written = 0;
    bool readerGone = false;
    ASSERT_EQ(writeHandle(first, "converted", 9, written, readerGone), noError);
    ASSERT_EQ(prepareReplacement(first, input, path("input.txt")), noError);
    ASSERT_EQ(replaceFile(path("XEL.$$$"), path("input.txt")), noError);
    close(input);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the lock went before the handle";
    ASSERT_EQ(closeHandle(first), noError);

    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile("input.txt"), "converted");
}

// The platform never ends the run: the wait gives up with errorInterrupted, and the run acts on
// the interrupt.
TEST_F(FileServicesTest, WaitForTheTemporaryFileEndsOnAnInterrupt) {
    writeFile("XEL.$$$", "held by someone else");
    const int held = open(path("XEL.$$$").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_SH), 0);  // read access is enough for a shared lock
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t child = fork();
        if (child == 0) {
            alarm(10);
            close(held);
            installInterruptHandlers();
            setBreakChecking(false);
            Handle handle = -1;
            const DosError waited = createTemporaryFile(path("XEL.$$$"), handle);
            _exit(waited == errorInterrupted && isInterruptPending() ? 0 : 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    close(held);
    EXPECT_EQ(readFile("XEL.$$$"), "held by someone else");
}

TEST_F(FileServicesTest, ReplacementTakesTheInputsGroupExtendedAttributesAndAclOnly) {
    writeFile("input.txt", "text", 0640);
    const gid_t group = 4321;
    ASSERT_EQ(chown(path("input.txt").c_str(), 1234, group), 0) << "needs root";
    const std::string note = "kept through the conversion";
    if (setxattr(path("input.txt").c_str(), "user.note", note.data(), note.size(), 0) != 0)
        GTEST_SKIP() << "no extended attributes on this file system";
    // Owner rw-, user 12345 denied, owning group r--, mask r--, others ---.
    const std::string denying =
        testing::aclOf({{0x01, 6}, {0x02, 0, 12345}, {0x04, 4}, {0x10, 4}, {0x20, 0}});
    ASSERT_EQ(setxattr(path("input.txt").c_str(), "system.posix_acl_access", denying.data(),
                       denying.size(), 0),
              0);
    // The directory's default ACL would give user 23456 the new file.
    const std::string inherited =
        testing::aclOf({{0x01, 7}, {0x02, 7, 23456}, {0x04, 5}, {0x10, 7}, {0x20, 5}});
    ASSERT_EQ(setxattr(directory.c_str(), "system.posix_acl_default", inherited.data(),
                       inherited.size(), 0),
              0);

    const int input = held("input.txt");
    Handle handle = -1;
    ASSERT_EQ(createTemporaryFile(path("XEL.$$$"), handle), noError);
    ASSERT_EQ(prepareReplacement(handle, input, path("input.txt")), noError);
    const struct stat status = statusOf(path("XEL.$$$"));
    EXPECT_EQ(status.st_uid, 1234u);
    EXPECT_EQ(status.st_gid, group);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(attributeOf("XEL.$$$", "user.note"), note);
    EXPECT_EQ(attributeOf("XEL.$$$", "system.posix_acl_access"), denying);
    closeHandle(handle);

    // Without an ACL of its own, the input's file leaves nothing inherited either.
    ASSERT_EQ(removexattr(path("input.txt").c_str(), "system.posix_acl_access"), 0);
    ASSERT_EQ(unlink(path("XEL.$$$").c_str()), 0);
    ASSERT_EQ(createTemporaryFile(path("XEL.$$$"), handle), noError);
    ASSERT_EQ(prepareReplacement(handle, input, path("input.txt")), noError);
    EXPECT_EQ(attributeOf("XEL.$$$", "system.posix_acl_access"), "(none)");
    closeHandle(handle);
    close(input);
}

TEST_F(FileServicesTest, ReplacementRefusesAnInputNameThatNowHoldsAnotherFile) {
    writeFile("input.txt", "text");
    writeFile("other.txt", "another file");
    const int input = held("input.txt");
    Handle handle = -1;
    ASSERT_EQ(createTemporaryFile(path("XEL.$$$"), handle), noError);
    ASSERT_EQ(rename(path("other.txt").c_str(), path("input.txt").c_str()), 0);
    EXPECT_EQ(prepareReplacement(handle, input, path("input.txt")), 5);
    ASSERT_EQ(unlink(path("input.txt").c_str()), 0);
    ASSERT_EQ(symlink("XEL.$$$", path("input.txt").c_str()), 0);
    EXPECT_EQ(prepareReplacement(handle, input, path("input.txt")), 5);
    closeHandle(handle);
    close(input);
}

TEST_F(FileServicesTest, DiscardedTemporaryFileLeavesNoName) {
    Handle handle = -1;
    ASSERT_EQ(createTemporaryFile(path("XEL.$$$"), handle), noError);
    removeTemporaryFile(handle, path("XEL.$$$"));
    EXPECT_FALSE(fs::exists(path("XEL.$$$")));

    // A file put at the name by someone else is not ours to remove.
    ASSERT_EQ(createTemporaryFile(path("XEL.$$$"), handle), noError);
    ASSERT_EQ(unlink(path("XEL.$$$").c_str()), 0);
    writeFile("XEL.$$$", "not ours");
    removeTemporaryFile(handle, path("XEL.$$$"));
    EXPECT_EQ(readFile("XEL.$$$"), "not ours");
}

TEST_F(FileServicesTest, RewriteKeepsTheFileAsItIsUntilItIsCut) {
    writeFile("memo.txt", "original text", 0604);
    const ino_t inode = statusOf(path("memo.txt")).st_ino;
    Handle handle = -1;
    bool promised = false;
    ASSERT_EQ(openForRewrite(path("memo.txt"), identityOf("memo.txt"), 100000, handle, promised),
              noError);
    if (!promised) GTEST_SKIP() << "this file system cannot promise room for an overwrite";
    EXPECT_EQ(readFile("memo.txt"), "original text");
    EXPECT_EQ(statusOf(path("memo.txt")).st_size, 13);

    std::uint32_t written = 0;
    bool readerGone = false;
    ASSERT_EQ(writeHandle(handle, "new", 3, written, readerGone), noError);
    EXPECT_EQ(written, 3u);
    ASSERT_EQ(truncateAtPosition(handle), noError);
    ASSERT_EQ(closeHandle(handle), noError);
    EXPECT_EQ(readFile("memo.txt"), "new");
    const struct stat status = statusOf(path("memo.txt"));
    EXPECT_EQ(status.st_ino, inode);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
}

TEST_F(FileServicesTest, RewriteThatCannotBeReservedIsDiskFullWithTheFileUntouched) {
    writeFile("memo.txt", "original text");
    Handle handle = -1;
    bool promised = false;
    // Far beyond what any file system can hold: the reservation is refused (EFBIG or ENOSPC).
    const DosError result = openForRewrite(path("memo.txt"), identityOf("memo.txt"),
                                           std::int64_t{1} << 62, handle, promised);
    if (result == noError) {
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
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        Handle handle = -1;
        bool promised = false;
        if (openForRewrite(path("memo.txt"), memo, 4097, handle, promised) != errorDiskFull)
            return 1;
        if (openForRewrite(path("memo.txt"), memo, 4096, handle, promised) != noError) return 2;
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
        EXPECT_EQ(openForRewrite(path("memo.txt"), read, 8, handle, promised), 5);
        EXPECT_EQ(readFile("victim.txt"), "precious");
        EXPECT_EQ(readFile("memo.txt"), throughLink ? "precious" : "planted");
        unlink(path("memo.txt").c_str());
        close(input);
    }
}

TEST_F(FileServicesTest, RewriteRefusesWhatIsNotARegularFile) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    Handle handle = -1;
    bool promised = false;
    EXPECT_EQ(openForRewrite(path("fifo"), FileIdentity{}, 10, handle, promised), 5);
    EXPECT_EQ(openForRewrite(path("missing"), FileIdentity{}, 10, handle, promised), 2);
}

TEST_F(FileServicesTest, WriteIsOneCallAndAFullFileIsAShortWriteNotAnError) {
    const int status = inChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{10, 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int fd = open(path("out").c_str(), O_RDWR | O_CREAT, 0644);
        std::uint32_t written = 99;
        bool readerGone = true;
        if (writeHandle(fd, "0123456789abcdef", 16, written, readerGone) != noError) return 1;
        if (written != 10 || readerGone) return 2;
        if (writeHandle(fd, "abcdef", 6, written, readerGone) != noError) return 3;
        if (written != 0 || readerGone) return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(FileServicesTest, WriteToAPipeWithoutReaderSaysTheReaderHasGone) {
    signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    std::uint32_t written = 99;
    bool readerGone = false;
    EXPECT_EQ(writeHandle(ends[1], "x", 1, written, readerGone), noError);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(readerGone);
    close(ends[1]);
}

TEST_F(FileServicesTest, ReadOfARegularFileDeliversTheFullCountOrItsEnd) {
    writeFile("data", std::string(40000, 'x'));
    Handle handle = -1;
    ASSERT_EQ(openForReading(path("data"), handle), noError);
    static char buffer[32768];
    std::uint32_t got = 0;
    EXPECT_EQ(readHandle(handle, buffer, 32768, got), noError);
    EXPECT_EQ(got, 32768u);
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
        _exit(got == 0 && isInterruptPending() ? 0 : 3);
    }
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
    EXPECT_EQ(seekHandle(fd, -1, 2, position), noError);
    EXPECT_EQ(position, 9);
    EXPECT_EQ(seekHandle(fd, 4, 0, position), noError);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(truncateAtPosition(fd), noError);
    EXPECT_EQ(seekHandle(fd, 0, 1, position), noError);
    EXPECT_EQ(position, 4);
    closeHandle(fd);
    EXPECT_EQ(readFile("data"), "0123");
}

TEST_F(FileServicesTest, StandardHandlesAreNeverClosed) {
    for (const Handle handle : {standardInput, standardOutput, standardError}) {
        EXPECT_EQ(closeHandle(handle), noError);
        EXPECT_NE(fcntl(handle, F_GETFD), -1) << "handle " << handle;
    }
}

TEST_F(FileServicesTest, TimestampKeepsNanosecondsAndLeavesTheAccessTimeAlone) {
    writeFile("a.txt", "x");
    const int fd = open(path("a.txt").c_str(), O_RDWR);
    const timespec accessed{1000000000, 0};
    const timespec times[2] = {accessed, {0, UTIME_OMIT}};
    ASSERT_EQ(futimens(fd, times), 0);

    FileTimestamp stamp;
    stamp.modified = {1234567890, 123456789};
    ASSERT_EQ(writeTimestamp(fd, stamp), noError);
    FileTimestamp back;
    ASSERT_EQ(readTimestamp(fd, back), noError);
    EXPECT_EQ(back.modified.tv_sec, 1234567890);
    EXPECT_EQ(back.modified.tv_nsec, 123456789);
    EXPECT_EQ(statusOf(path("a.txt")).st_atim.tv_sec, accessed.tv_sec);
    closeHandle(fd);
}

TEST_F(FileServicesTest, ReplaceEraseAndResolveLinks) {
    writeFile("from", "new");
    writeFile("to", "old");
    EXPECT_EQ(replaceFile(path("from"), path("to")), noError);
    EXPECT_EQ(readFile("to"), "new");
    EXPECT_FALSE(fs::exists(path("from")));
    EXPECT_EQ(replaceFile(path("from"), path("to")), 2);

    EXPECT_EQ(eraseFile(path("to")), noError);
    EXPECT_EQ(eraseFile(path("to")), 2);

    writeFile("target.txt", "x");
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("target.txt", path("link.txt").c_str()), 0);
    ASSERT_EQ(symlink("../link.txt", path("sub/chain.txt").c_str()), 0);
    ASSERT_EQ(symlink(path("target.txt").c_str(), path("absolute.txt").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.txt", path("dangling.txt").c_str()), 0);
    ASSERT_EQ(symlink("loop.txt", path("loop.txt").c_str()), 0);
    const struct {
        std::string name;
        std::string resolved;
        DosError result;
    } table[] = {
        {path("link.txt"), path("target.txt"), noError},
        {path("sub/chain.txt"), path("sub/../target.txt"), noError},
        {path("absolute.txt"), path("target.txt"), noError},
        {path("target.txt"), path("target.txt"), noError},
        {"relative/name.txt", "relative/name.txt", noError},
        {path("dangling.txt"), path("nowhere.txt"), noError},  // the open reports it
        {path("loop.txt"), path("loop.txt"), 3},
    };
    for (const auto& row : table) {
        std::string name = row.name;
        EXPECT_EQ(resolveLinks(name), row.result) << row.name;
        if (row.result == noError) {
            EXPECT_EQ(name, row.resolved);
        }
    }
    // Relative to the working directory the path stays relative, however deep it is.
    const int saved = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(chdir(directory.c_str()), 0);
    std::string name = "sub/chain.txt";
    EXPECT_EQ(resolveLinks(name), noError);
    EXPECT_EQ(name, "sub/../target.txt");
    ASSERT_EQ(fchdir(saved), 0);
    close(saved);
}

// The child's standard input is a pipe that the parent fills with text and closes.
template <typename Body>
int withPipedStandardInput(const std::string& text, Body body) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        close(ends[1]);
        dup2(ends[0], standardInput);
        close(ends[0]);
        _exit(body());
    }
    close(ends[0]);
    signal(SIGPIPE, SIG_IGN);  // the child may stop reading early
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = write(ends[1], text.data() + sent, text.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    close(ends[1]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

TEST_F(FileServicesTest, PipedStandardInputIsSpooledOnItsFirstSeek) {
    const std::string tmp = directory.string();
    const int status = withPipedStandardInput("abcdefgh", [&] {
        setenv("TMPDIR", tmp.c_str(), 1);
        char buffer[16];
        std::uint32_t got = 0;
        if (readHandle(standardInput, buffer, 2, got) != noError || got != 2) return 1;
        std::int64_t position = -1;
        // The rest of the input, from where the pipe was, is what is served from now on.
        if (seekHandle(standardInput, 0, 2, position) != noError || position != 6) return 2;
        if (seekHandle(standardInput, 0, 0, position) != noError || position != 0) return 3;
        if (readHandle(standardInput, buffer, sizeof buffer, got) != noError) return 4;
        if (std::string(buffer, got) != "cdefgh") return 5;
        struct stat spool {};
        fstat(standardInput, &spool);
        if (!S_ISREG(spool.st_mode) || spool.st_nlink != 0) return 6;  // unnamed
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::is_empty(directory)) << "the spool file must leave no name behind";
}

TEST_F(FileServicesTest, SpoolOnAFullDiskIsDiskFull) {
    const std::string tmp = directory.string();
    const int status = withPipedStandardInput(std::string(100000, 'x'), [&] {
        setenv("TMPDIR", tmp.c_str(), 1);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::int64_t position = -1;
        return seekHandle(standardInput, 0, 2, position) == errorDiskFull ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace xel
