// Writing files where others act too: many runs in one directory at once, another user's file
// or lock on the temporary name, a file-size limit, the attributes that a file keeps through the
// temporary file, a working directory deeper than any path may be long, a crash right after a
// run, and file systems that cannot promise the room for an overwrite.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <atomic>
#include <climits>
#include <map>
#include <thread>

#include "end_to_end/disk_stage.h"
#include "end_to_end/other_user.h"
#include "end_to_end/xel_process.h"
#include "support/posix_acl.h"

namespace xel::e2e {
namespace {

constexpr uid_t planter = 12345;  // another local user
constexpr uid_t fileOwner = 23456;

// Shift-JIS text of the given size that names its file: lines of "ファイル <number>".
std::string numberedText(std::size_t number, std::size_t size) {
    const std::string line = iconvOf(
        "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab " + std::to_string(number) + "\n", "UTF-8", "SHIFT_JIS");
    std::string text;
    while (text.size() + line.size() <= size) text += line;
    text.append(size - text.size(), '.');
    return text;
}

std::string numberedName(std::size_t number) {
    std::string name = "f";
    name += std::to_string(number);
    name += ".txt";
    return name;
}

std::string eucOf(const std::string& sjis) { return iconvOf(sjis, "SHIFT_JIS", "EUC-JP"); }

struct stat statusOf(const fs::path& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status;
}

#define SKIP_UNLESS_ROOT() \
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as other users"

// A file of a size, converted with options; the name shows in the trace.
struct SizedRun {
    const char* name;
    std::size_t size;
    std::vector<std::string> options;
};

// The two ways a file goes through the temporary file: asked for, and larger than memory.
const SizedRun throughTheTemporaryFile[] = {
    {"/T", 3000, {"/E", "/T"}},
    {"larger than memory", capacity + 3000, {"/E"}},
};

// Sixteen runs in one directory at once, as xargs -P16 starts them, each converting its own file
// (through a temporary file of its own, or in place), and a wildcard run over all of them beside
// them, next to a "XEL.$$$" that the test holds locked, as another user may: no run waits for it
// or fails, every file ends as its own text converted once, and nothing but the held file is
// left.
TEST(ParallelRuns, EveryFileEndsAsItsOwnTextConverted) {
    constexpr std::size_t runs = 16;
    const struct {
        const char* name;
        std::size_t size;
        std::vector<std::string> options;
        const char* target;
    } modes[] = {
        {"in place, larger than memory", capacity + 3000, {"/E", "/D2", "/O-"}, "EUC-JP"},
        {"with /T, small files", 400, {"/E", "/T", "/D2", "/O-"}, "EUC-JP"},
        {"in place, growing to UTF-8", 20000, {"/W", "/D2", "/O-"}, "UTF-8"},
        {"larger than memory, growing to UTF-8", capacity + 3000, {"/W", "/D2", "/O-"}, "UTF-8"},
    };
    for (const auto& mode : modes) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::string(mode.name) + ", round " + std::to_string(round));
            ScratchDirectory directory;
            std::vector<std::string> originals;
            for (std::size_t i = 0; i < runs; ++i) {
                originals.push_back(numberedText(i, mode.size));
                writeBytes(directory / numberedName(i), originals.back());
            }
            const int held = open((directory / "XEL.$$$").c_str(), O_RDWR | O_CREAT, 0600);
            ASSERT_EQ(flock(held, LOCK_EX), 0);

            std::vector<Outcome> outcomes(runs + 1);
            std::vector<std::thread> threads;
            for (std::size_t i = 0; i <= runs; ++i) {
                threads.emplace_back([&, i] {
                    Invocation how;
                    how.arguments = mode.options;
                    how.arguments.push_back(i < runs ? numberedName(i) : "f*.txt");
                    how.directory = directory.path();
                    how.timeout = std::chrono::seconds(60);
                    outcomes[i] = runXel(how);
                });
            }
            for (std::thread& thread : threads) thread.join();
            close(held);
            unlink((directory / "XEL.$$$").c_str());

            for (std::size_t i = 0; i <= runs; ++i) {
                const std::string name = i < runs ? numberedName(i) : "the wildcard run";
                EXPECT_EQ(outcomes[i].exitCode, 0) << name << ": " << outcomes[i].console;
                if (i == runs) continue;
                EXPECT_TRUE(readBytes(directory / name) == iconvOf(originals[i], "SHIFT_JIS", mode.target))
                    << name << " does not hold its own text converted";
            }
            std::size_t names = 0;
            for (const auto& entry : fs::directory_iterator(directory.path())) {
                EXPECT_FALSE(entry.path().filename().string().starts_with("XEL.$$$")) << entry.path();
                ++names;
            }
            EXPECT_EQ(names, runs);
        }
    }
}

// Another user plants the temporary file, readable and writable by all, and keeps it open: root's
// run must neither show the converted text through that handle nor let it reach the result.
TEST(HostileDirectory, PlantedTemporaryFileIsNeitherReusedNorReadThrough) {
    SKIP_UNLESS_ROOT();
    for (const SizedRun& c : throughTheTemporaryFile) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        chmod(directory.path().c_str(), 0777);
        const std::string original = numberedText(1, c.size);
        writeBytes(directory / "a.txt", original);
        chown((directory / "a.txt").c_str(), fileOwner, fileOwner);
        chmod((directory / "a.txt").c_str(), 0640);

        int ready[2], go[2], seen[2];
        ASSERT_EQ(pipe(ready) | pipe(go) | pipe(seen), 0);
        const fs::path planted = directory / "XEL.$$$";
        const pid_t child = fork();
        if (child == 0) {
            alarm(60);
            if (!becomeUser(planter)) _exit(1);
            umask(0);
            const int fd = open(planted.c_str(), O_RDWR | O_CREAT, 0666);
            if (fd < 0 || write(fd, "planted", 7) != 7) _exit(2);
            char byte = 0;
            if (write(ready[1], "r", 1) != 1 || read(go[0], &byte, 1) != 1) _exit(3);
            // What the handle shows now, then an attempt to change what it holds.
            std::string view(1 << 20, '\0');
            const ssize_t got = pread(fd, view.data(), view.size(), 0);
            view.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            if (write(seen[1], view.data(), view.size()) < 0) _exit(4);
            ftruncate(fd, 0);
            pwrite(fd, "overwritten", 11, 0);
            _exit(0);
        }
        close(ready[1]);
        close(go[0]);
        close(seen[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        Invocation how;
        how.arguments = c.options;
        how.arguments.push_back("a.txt");
        how.directory = directory.path();
        const Outcome outcome = runXel(how);
        ASSERT_EQ(write(go[1], "g", 1), 1);
        close(go[1]);
        std::string view;
        char buffer[65536];
        for (ssize_t got; (got = read(seen[0], buffer, sizeof buffer)) > 0;)
            view.append(buffer, static_cast<std::size_t>(got));
        int status = 0;
        waitpid(child, &status, 0);
        close(ready[0]);
        close(seen[0]);

        EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
        EXPECT_EQ(view, "planted") << "the planted handle saw the conversion";
        EXPECT_TRUE(readBytes(directory / "a.txt") == eucOf(original));
        const struct stat result = statusOf(directory / "a.txt");
        EXPECT_EQ(result.st_uid, fileOwner);
        EXPECT_EQ(result.st_gid, fileOwner);
        EXPECT_EQ(result.st_mode & 07777, 0640u);
        EXPECT_NE(statusOf(planted).st_ino, result.st_ino) << "the planted file became a.txt";
    }
}

// A lock needs only read access, so anyone who can plant a file can hold one: no run waits for
// what another user holds at the temporary name.
TEST(HostileDirectory, TemporaryNameHeldLockedByAnotherUserMakesNoRunWait) {
    SKIP_UNLESS_ROOT();
    for (const int lock : {LOCK_SH, LOCK_EX}) {
        SCOPED_TRACE(lock == LOCK_SH ? "shared lock" : "exclusive lock");
        ScratchDirectory directory;
        chmod(directory.path().c_str(), 0777);
        const std::string original = numberedText(2, 3000);
        writeBytes(directory / "a.txt", original);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const fs::path planted = directory / "XEL.$$$";
        const pid_t holder = fork();
        if (holder == 0) {
            alarm(60);
            if (!becomeUser(planter)) _exit(1);
            const int fd = open(planted.c_str(), O_RDONLY | O_CREAT, 0644);
            if (fd < 0 || flock(fd, lock) != 0) _exit(2);
            if (write(ready[1], "r", 1) != 1) _exit(3);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);

        Invocation how;
        how.arguments = {"/E", "/T", "/O-", "a.txt"};
        how.directory = directory.path();
        how.timeout = std::chrono::seconds(15);
        const Outcome outcome = runXel(how);
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);

        EXPECT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
        EXPECT_TRUE(readBytes(directory / "a.txt") == eucOf(original));
        EXPECT_TRUE(fs::exists(planted));
    }
}

// ulimit -f: a write past the limit is a short write, and a rewrite in place that could not be
// written whole is not begun.
TEST(FileSizeLimit, FileThatCannotBeWrittenWholeIsLeftAsItWasWithDiskFull) {
    const SizedRun cases[] = {
        {"in place", 20000, {"/E"}},
        {"with /T", 20000, {"/E", "/T"}},
        {"larger than memory", capacity + 3000, {"/E"}},
    };
    for (const SizedRun& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        const std::string original = numberedText(3, c.size);
        writeBytes(directory / "a.txt", original);
        Invocation how;
        how.arguments = c.options;
        how.arguments.push_back("a.txt");
        how.directory = directory.path();
        how.fileSizeLimit = 10240;
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.exitCode, 101);
        EXPECT_TRUE(outcome.console.ends_with("Error: Disk full.\n")) << outcome.console;
        EXPECT_TRUE(readBytes(directory / "a.txt") == original);
        // The temporary file begun has a name no later run would reuse: it goes with the run.
        for (const auto& entry : fs::directory_iterator(directory.path())) {
            EXPECT_EQ(entry.path().filename(), "a.txt");
        }
    }
}

std::string attributeOf(const fs::path& path, const char* name) {
    char value[4096];
    const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(size));
}

// Through the temporary file a file keeps what guards it: an ACL that denies one user, its
// extended attributes, owner, group and permission bits.
TEST(Attributes, AclsAndExtendedAttributesComeThroughTheTemporaryFile) {
    SKIP_UNLESS_ROOT();
    // Owner rw-, the planter denied, owning group r--, mask r--, others r--.
    const std::string denying = testing::aclOf({{0x01, 6}, {0x02, 0, planter}, {0x04, 4}, {0x10, 4}, {0x20, 4}});
    const std::string note = "reviewed";
    for (const SizedRun& c : throughTheTemporaryFile) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        const fs::path file = directory / "a.txt";
        const std::string original = numberedText(4, c.size);
        writeBytes(file, original);
        chown(file.c_str(), fileOwner, fileOwner);
        chmod(file.c_str(), 0644);
        if (setxattr(file.c_str(), "user.note", note.data(), note.size(), 0) != 0 ||
            setxattr(file.c_str(), "system.posix_acl_access", denying.data(), denying.size(), 0) != 0) {
            GTEST_SKIP() << "no extended attributes or ACLs on this file system";
        }
        const ino_t before = statusOf(file).st_ino;
        std::vector<std::string> arguments = c.options;
        arguments.push_back("a.txt");
        const Outcome run = convertFiles(directory, arguments);
        EXPECT_EQ(run.exitCode, 0) << run.console;
        EXPECT_TRUE(readBytes(file) == eucOf(original));
        const struct stat after = statusOf(file);
        EXPECT_NE(after.st_ino, before) << "did not go through the temporary file";
        EXPECT_EQ(after.st_uid, fileOwner);
        EXPECT_EQ(after.st_gid, fileOwner);
        EXPECT_EQ(after.st_mode & 07777, 0644u);
        EXPECT_EQ(attributeOf(file, "user.note"), note);
        EXPECT_EQ(attributeOf(file, "system.posix_acl_access"), denying);
        chmod(directory.path().c_str(), 0755);
        EXPECT_EQ(asUser(planter, [&] { return open(file.c_str(), O_RDONLY) < 0 ? 0 : 1; }), 0)
            << "the denied user can read the converted file";
    }
}

// A user who is not root may give a file any group of theirs, and no other: the file keeps its
// group, or is not replaced.
TEST(Attributes, GroupOfAFileConvertedByAnotherUserThanRoot) {
    SKIP_UNLESS_ROOT();
    SKIP_UNLESS_USER_MAY_RUN_XEL(planter);
    constexpr gid_t member = 34567, stranger = 45678;
    struct Case {
        const char* name;
        gid_t group;
        int exitCode;
    };
    const Case cases[] = {
        {"a group of the user", member, 0},
        {"a group the user is not in", stranger, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        chmod(directory.path().c_str(), 0777);
        const fs::path file = directory / "a.txt";
        const std::string original = numberedText(5, 3000);
        writeBytes(file, original);
        chown(file.c_str(), planter, c.group);
        chmod(file.c_str(), 0640);
        Invocation how;
        how.arguments = {"/E", "/T", "a.txt"};
        how.directory = directory.path();
        how.user = planter;
        how.groups = {member};
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.console;
        EXPECT_EQ(statusOf(file).st_gid, c.group);
        EXPECT_EQ(statusOf(file).st_mode & 07777, 0640u);
        if (c.exitCode == 0) {
            EXPECT_TRUE(readBytes(file) == eucOf(original));
        } else {
            EXPECT_TRUE(outcome.console.ends_with("Error: File access denied.\n"));
            EXPECT_TRUE(readBytes(file) == original);
        }
    }
}

// A working directory deeper than PATH_MAX: no absolute path of it can be built, and a file named
// through a symbolic link there is still converted as its target, the link left a link.
TEST(DeepDirectory, FileNamedThroughALinkIsConvertedAsItsTarget) {
    ScratchDirectory directory;
    const std::string component(200, 'd');
    std::vector<int> levels{open(directory.path().c_str(), O_RDONLY | O_DIRECTORY)};
    while (levels.size() * (component.size() + 1) < 2 * PATH_MAX) {
        ASSERT_EQ(mkdirat(levels.back(), component.c_str(), 0755), 0);
        levels.push_back(openat(levels.back(), component.c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_GE(levels.back(), 0);
    }
    const int saved = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(fchdir(levels.back()), 0);
    const std::string original = numberedText(6, 3000);
    for (const char* option : {"/T", "/T-"}) {
        SCOPED_TRACE(option);
        fs::create_directory("real");
        writeBytes("real/target.txt", original);
        fs::create_symlink("real/target.txt", "link.txt");
        Invocation how;
        how.arguments = {"/E", option, "link.txt"};
        how.directory = ".";
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
        EXPECT_TRUE(fs::is_symlink("link.txt"));
        EXPECT_TRUE(readBytes("real/target.txt") == eucOf(original));
        EXPECT_FALSE(fs::exists("XEL.$$$"));
        EXPECT_FALSE(fs::exists("real/XEL.$$$"));
        fs::remove_all("real");
        fs::remove("link.txt");
    }
    ASSERT_EQ(fchdir(saved), 0);
    close(saved);
    // Removed from the bottom up, each level through its parent's handle.
    for (std::size_t i = levels.size() - 1; i > 0; --i) {
        close(levels[i]);
        unlinkat(levels[i - 1], component.c_str(), AT_REMOVEDIR);
    }
    close(levels[0]);
}

// A run of shell steps on a file system of its own: an image made with mkfs, mounted through a
// loop device in a private mount namespace, holding the given files. After the steps the file
// system is mounted afresh (replaying its journal, as after a crash) and what it holds is read.
struct LoopDisk {
    std::string type;  // for mkfs.<type>
    int megabytes;
    std::string mkfsOptions;
    std::string mountOptions;  // beside "loop"
};

DiskRun runOnLoopDisk(const LoopDisk& disk, const std::map<std::string, std::string>& files, const std::string& steps) {
    DiskRun run;
    if (geteuid() != 0) {
        run.skipReason = "needs root to mount a loop device";
        return run;
    }
    const std::string mkfs = "mkfs." + disk.type;
    if (std::system(("command -v " + mkfs + " > /dev/null 2>&1").c_str()) != 0) {
        run.skipReason = mkfs + " is not installed";
        return run;
    }
    const DiskStage stage(files);
    const std::string mount = "mount -o loop" + (disk.mountOptions.empty() ? "" : "," + disk.mountOptions) +
                              " \"$STAGE/image\" \"$STAGE/disk\"";
    const std::string script =
        "set -e\n"
        "unset XEL\n"
        "truncate -s " +
        std::to_string(disk.megabytes) + "M \"$STAGE/image\"\n" + mkfs + " " + disk.mkfsOptions +
        " \"$STAGE/image\" > /dev/null 2>&1\n" + mount +
        " 2> /dev/null || { touch \"$STAGE/refused\"; exit 0; }\n"
        "cd \"$STAGE/disk\"\n"
        "cp \"$STAGE\"/in/* .\n"
        "sync\n"
        "set +e\n" +
        steps +
        "\ncd /\n"
        "umount \"$STAGE/disk\"\n" +
        mount +
        "\n"
        "cp \"$STAGE\"/disk/* \"$STAGE/out/\" 2> /dev/null\n"
        "umount \"$STAGE/disk\"\n"
        "exit 0\n";
    if (!stage.run(script, "-m", " > /dev/null 2>&1")) {
        run.skipReason = "cannot run in a private mount namespace (unshare -m)";
        return run;
    }
    if (stage.holds("refused")) {
        run.skipReason = "the kernel refused to mount a loop " + disk.type + " image";
        return run;
    }
    return stage.results();
}

std::string runXelStep(const std::string& arguments) {
    return "\"$PROGRAM\" " + arguments +
           " > /dev/null 2> \"$STAGE/console\"\n"
           "echo $? > \"$STAGE/exit\"\n";
}

// Fills the file system to its last block, then gives back the given room.
std::string fillLeaving(int kibibytes) {
    return "dd if=/dev/zero of=.room bs=1024 count=" + std::to_string(kibibytes) +
           " 2> /dev/null\n"
           "dd if=/dev/zero of=.filler bs=1M 2> /dev/null\n"
           "dd if=/dev/zero of=.filler2 bs=4096 2> /dev/null\n"
           "sync\n"
           "rm .room\n"
           "sync\n";
}

// The file system stops as at a power cut: nothing more reaches the disk, not even the journal
// that is still in memory.
TEST(Crash, FileCountedAsConvertedIsOnTheDisk) {
    if (std::system("command -v xfs_io > /dev/null 2>&1") != 0) GTEST_SKIP() << "xfs_io (xfsprogs) is not installed";
    const LoopDisk disks[] = {
        {"ext4", 64, "-q -F", "noauto_da_alloc"},
        {"xfs", 320, "-q -f", ""},
    };
    for (const LoopDisk& disk : disks) {
        for (const SizedRun& c : throughTheTemporaryFile) {
            SCOPED_TRACE(disk.type + ", " + c.name);
            const std::string original = numberedText(7, c.size);
            std::string arguments;
            for (const std::string& option : c.options) arguments += option + " ";
            const DiskRun run = runOnLoopDisk(disk, {{"a.txt", original}},
                                              runXelStep(arguments + "a.txt") +
                                                  "xfs_io -x -c shutdown . 2> /dev/null || "
                                                  "echo 'no shutdown' >> \"$STAGE/notes\"\n");
            if (!run.skipReason.empty()) GTEST_SKIP() << run.skipReason;
            if (!run.notes.empty()) GTEST_SKIP() << "the kernel refused to shut down " << disk.type;
            EXPECT_EQ(run.exitCode, 0) << run.console;
            ASSERT_EQ(run.files.count("a.txt"), 1u);
            EXPECT_TRUE(run.files.at("a.txt") == eucOf(original))
                << "a.txt holds " << run.files.at("a.txt").size() << " bytes after the crash";
        }
    }
}

// Copy on write (btrfs) writes an overwritten block anew, and ext3 has no fallocate: neither can
// promise the room for a rewrite in place, so the file goes through the temporary file, and a
// full disk leaves it as it was.
TEST(DiskFull, WhereRoomForAnOverwriteCannotBePromisedTheFileGoesThroughTheTemporaryFile) {
    // Kanji keep their length from Shift-JIS to EUC, so the text stays in place unless the file
    // system is the reason; LF newlines double under /M.
    const std::string kanji = numberedText(8, 400000);
    const std::string kanjiEuc = eucOf(kanji);
    const std::string lines = numberedText(9, 200000);
    std::string linesCrLf;
    for (const char byte : lines) linesCrLf += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
    struct Case {
        LoopDisk disk;
        const char* options;
        const std::string& original;
        const std::string& converted;
        int roomKiB;  // less than the conversion needs, through the temporary file or in place
    };
    const Case cases[] = {
        {{"btrfs", 128, "-q -f", ""}, "/E", kanji, kanjiEuc, 100},
        {{"ext3", 32, "-q -F", ""}, "/M", lines, linesCrLf, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disk.type);
        // With room to spare: converted, and through the temporary file (a new inode).
        DiskRun run =
            runOnLoopDisk(c.disk, {{"a.txt", c.original}},
                          "stat -c %i a.txt >> \"$STAGE/notes\"\n" + runXelStep(std::string(c.options) + " a.txt") +
                              "stat -c %i a.txt >> \"$STAGE/notes\"\n");
        if (!run.skipReason.empty()) GTEST_SKIP() << run.skipReason;
        EXPECT_EQ(run.exitCode, 0) << run.console;
        EXPECT_TRUE(run.files["a.txt"] == c.converted) << run.console;
        std::istringstream inodes(run.notes);
        std::string before, after;
        inodes >> before >> after;
        EXPECT_FALSE(before.empty());
        EXPECT_NE(before, after) << "rewritten in place";

        // A disk with less room than the converted text needs: the file is left as it was.
        run = runOnLoopDisk(c.disk, {{"a.txt", c.original}},
                            fillLeaving(c.roomKiB) + runXelStep(std::string(c.options) + " a.txt"));
        EXPECT_EQ(run.exitCode, 101) << run.console;
        EXPECT_TRUE(run.console.ends_with("Error: Disk full.\n")) << run.console;
        EXPECT_TRUE(run.files["a.txt"] == c.original) << "a.txt was changed";
    }
}

}  // namespace
}  // namespace xel::e2e
