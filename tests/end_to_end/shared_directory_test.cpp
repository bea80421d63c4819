// What another user does in a shared directory, and files that no rewrite or rename can change
// whatever their permission bits say: an entry that is gone or has become something else when its
// turn comes, links as long as the kernel follows, append-only and immutable files, a file that
// is a mount of its own, and a file capability. None of them ends a run, and the dry run says
// what the real run does. The moment between the listing and a file's turn comes from the other
// user's library preloaded into xel (support/co_user.cpp).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end/other_user.h"
#include "end_to_end/preloading.h"
#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

constexpr uid_t fileOwner = 23456;  // another local user

const std::string sjisText = "\x93\xfa\x96\x7b\x8c\xea\n";  // 日本語
const std::string eucText = "\xc6\xfc\xcb\xdc\xb8\xec\n";
const std::string utf8Text = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n";

std::string repeated(const std::string& text, std::size_t size) {
    std::string result;
    while (result.size() + text.size() <= size) result += text;
    return result;
}

// The status lines of a run whose standard error is a file: what follows the blank line after the
// banner.
std::vector<std::string> statusLines(const std::string& console) {
    std::vector<std::string> lines;
    std::istringstream in(console);
    bool afterBlank = false;
    for (std::string line; std::getline(in, line);) {
        if (afterBlank) lines.push_back(line);
        if (line.empty()) afterBlank = true;
    }
    return lines;
}

std::string padded(const std::string& name) { return name + std::string(name.size() < 14 ? 14 - name.size() : 1, ' '); }
std::string converted(const std::string& name, const std::string& codes) {
    return " Converted: " + padded(name) + codes;
}
std::string skipped(const std::string& name, const std::string& reason) {
    return "   Skipped: " + padded(name) + reason;
}

// The environment that loads the other user into xel: when xel first opens at for reading, the
// shell command runs.
std::vector<std::string> coUser(const std::string& at, const std::string& command) {
    return preloading(XEL_CO_USER, {"XEL_CO_USER_MOMENT=turn", "XEL_CO_USER_AT=" + at, "XEL_CO_USER_ACTS=" + command});
}

Outcome runIn(const ScratchDirectory& directory, std::vector<std::string> arguments,
              std::vector<std::string> environment = {}, std::vector<std::string> runThrough = {}) {
    Invocation how;
    how.arguments = std::move(arguments);
    how.directory = directory.path();
    how.environment = std::move(environment);
    how.runThrough = std::move(runThrough);
    how.output = Output::file;
    return runXel(how);
}

// Makes name a chain of links, count of them in a row, ending at the file target: name, then
// links/<name>.<count - 1> and so on down to links/<name>.1, which names target.
void makeChain(const ScratchDirectory& directory, const std::string& name, int count, const std::string& target) {
    fs::create_directories(directory / "links");
    std::string next = "../" + target;
    for (int i = 1; i < count; ++i) {
        const std::string link = name + "." + std::to_string(i);
        fs::create_symlink(next, directory / "links" / link);
        next = link;
    }
    fs::create_symlink("links/" + next, directory / name);
}

// Between the listing of "*.txt" and its turn, b.txt is removed or becomes something else, while
// a.txt is read: b.txt is skipped with the text of the error it meets and c.txt is converted. The
// dry run meets the same at the same moment.
TEST(SharedDirectory, AnEntryChangedBeforeItsTurnIsSkippedWithItsError) {
    struct Case {
        const char* what;
        const char* command;
        const char* reason;
    };
    const Case cases[] = {
        {"removed", "rm b.txt", "File not found."},
        {"a dangling link", "rm b.txt && ln -s gone b.txt", "File not found."},
        {"a link loop", "rm b.txt && ln -s b.txt b.txt", "Path not found."},
        {"41 links in a row", "rm b.txt && ln -s links/long.40 b.txt", "Path not found."},
        {"a FIFO", "rm b.txt && mkfifo b.txt", "Is not a file."},
        {"a directory", "rm b.txt && mkdir b.txt", "Is not a file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool dryRun : {false, true}) {
            ScratchDirectory directory;
            for (const char* name : {"a.txt", "b.txt", "c.txt", "target"}) writeBytes(directory / name, sjisText);
            makeChain(directory, "long", 41, "target");
            fs::remove(directory / "long");
            std::vector<std::string> arguments = {"/O-", "/E", "*.txt"};
            if (dryRun) arguments.insert(arguments.begin(), "/G");
            const Outcome outcome = runIn(directory, arguments, coUser("a.txt", c.command));
            EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
            if (dryRun) {
                EXPECT_EQ(outcome.output,
                          "a.txt\tShift-JIS\tLF\tconvert\n"
                          "b.txt\t-\t-\t" +
                              std::string(c.reason) +
                              "\n"
                              "c.txt\tShift-JIS\tLF\tconvert\n");
                EXPECT_EQ(readBytes(directory / "c.txt"), sjisText);
            } else {
                const std::vector<std::string> expected = {converted("a.txt", "(Shift-JIS to EUC)"),
                                                           skipped("b.txt", c.reason),
                                                           converted("c.txt", "(Shift-JIS to EUC)")};
                EXPECT_EQ(statusLines(outcome.console), expected);
                EXPECT_EQ(readBytes(directory / "c.txt"), eucText);
            }
        }
    }
}

// The kernel follows 40 links in a row: a chain of 40 is its file, listed by a wildcard and
// converted; one of 41 is "Path not found.", and the run goes on.
TEST(Links, FortyInARowAreFollowedAndOneMoreIsPathNotFound) {
    ScratchDirectory directory;
    writeBytes(directory / "forty.dat", sjisText);
    writeBytes(directory / "more.dat", sjisText);
    writeBytes(directory / "z.txt", sjisText);
    makeChain(directory, "chain40.txt", 40, "forty.dat");
    makeChain(directory, "chain41.txt", 41, "more.dat");
    const Outcome outcome = runIn(directory, {"/O-", "/E", "*.txt", "chain41.txt"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
    const std::vector<std::string> expected = {converted("chain40.txt", "(Shift-JIS to EUC)"),
                                               converted("z.txt", "(Shift-JIS to EUC)"),
                                               skipped("chain41.txt", "Path not found.")};
    EXPECT_EQ(statusLines(outcome.console), expected);
    EXPECT_EQ(readBytes(directory / "forty.dat"), eucText);
    EXPECT_EQ(readBytes(directory / "more.dat"), sjisText);
    EXPECT_TRUE(fs::is_symlink(directory / "chain40.txt"));
}

// Sets a file's append-only or immutable flag for the life of the object, where the file system
// and the privileges allow it.
class FileFlag {
public:
    FileFlag(const fs::path& file, const std::string& flag) : file_(file), flag_(flag) {
        set_ = std::system(("chattr +" + flag_ + " '" + file_.string() + "' 2>/dev/null").c_str()) == 0;
    }
    ~FileFlag() {
        if (set_) std::system(("chattr -" + flag_ + " '" + file_.string() + "'").c_str());
    }
    FileFlag(const FileFlag&) = delete;
    FileFlag& operator=(const FileFlag&) = delete;
    bool isSet() const { return set_; }

private:
    fs::path file_;
    std::string flag_;
    bool set_ = false;
};

// An append-only file (common for logs) or an immutable one cannot be rewritten or replaced, root
// included: it is read only for a run that would rewrite it, and can still be read to standard
// output. The dry run says so too.
TEST(Unwritable, AppendOnlyAndImmutableFilesAreReadOnly) {
    for (const char* flag : {"a", "i"}) {
        SCOPED_TRACE(flag);
        ScratchDirectory directory;
        writeBytes(directory / "a.txt", sjisText);
        writeBytes(directory / "b.txt", sjisText);
        const FileFlag flagged(directory / "a.txt", flag);
        if (!flagged.isSet()) GTEST_SKIP() << "chattr +" << flag << " is refused here (file system or privileges)";
        for (const bool temporaryFile : {false, true}) {
            std::vector<std::string> arguments = {"/O-", "/E", "*.txt"};
            if (temporaryFile) arguments.push_back("/T");
            const Outcome outcome = runIn(directory, arguments);
            EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
            const std::string bLine =
                temporaryFile ? skipped("b.txt", "EUC already exists.") : converted("b.txt", "(Shift-JIS to EUC)");
            EXPECT_EQ(statusLines(outcome.console),
                      (std::vector<std::string>{skipped("a.txt", "File is read only."), bLine}));
            EXPECT_EQ(readBytes(directory / "a.txt"), sjisText);
        }
        EXPECT_EQ(readBytes(directory / "b.txt"), eucText);

        const Outcome dry = runIn(directory, {"/G", "/E", "*.txt"});
        EXPECT_EQ(dry.exitCode, 0) << dry.console;
        EXPECT_EQ(dry.output, "a.txt\t-\t-\tFile is read only.\nb.txt\tEUC\tLF\tEUC already exists.\n");

        const Outcome read = runIn(directory, {"/O", "/E", "a.txt"});
        EXPECT_EQ(read.exitCode, 0) << read.console;
        EXPECT_EQ(read.output, eucText);
    }
}

// A file that is a mount of its own (as containers bind-mount /etc/hosts) cannot be replaced by a
// rename (EBUSY): a file that fits in memory is rewritten in place, also under /T; one larger
// than memory, and one whose converted text outgrew memory on the way, are left with "File
// access denied."; the run goes on. The dry run says the same. The mount is tested as the kernel
// marks it (the root of a mount), in a private mount namespace.
TEST(Unwritable, AFileThatIsAMountOfItsOwnIsRewrittenInPlaceOrLeft) {
    if (std::system("unshare -m true > /dev/null 2>&1") != 0) GTEST_SKIP() << "no private mount namespace (unshare -m)";
    const std::string small = repeated(sjisText, 3000);
    const std::string large = repeated(sjisText, capacity + 3000);
    const std::string growing = repeated(sjisText, capacity - 100000);  // its UTF-8 does not fit
    const std::vector<std::string> mountFirst = {
        "/usr/bin/env",
        "unshare",
        "-m",
        "sh",
        "-c",
        "for f in small large growing; do mount --bind $f.src $f.txt || exit 99; done; exec \"$0\" \"$@\""};
    for (const bool temporaryFile : {false, true}) {
        SCOPED_TRACE(temporaryFile ? "/T" : "in place");
        for (const bool dryRun : {false, true}) {
            ScratchDirectory directory;
            writeBytes(directory / "small.src", small);
            writeBytes(directory / "large.src", large);
            writeBytes(directory / "growing.src", growing);
            for (const char* name : {"small.txt", "large.txt", "growing.txt"}) writeBytes(directory / name, "");
            writeBytes(directory / "z.txt", sjisText);
            const ino_t smallInode = inodeOf(directory / "small.src");
            std::vector<std::string> arguments = {"/O-", "/W", "*.txt"};
            if (temporaryFile) arguments.push_back("/T");
            if (dryRun) arguments.insert(arguments.begin(), "/G");
            const Outcome outcome = runIn(directory, arguments, {}, mountFirst);
            if (outcome.exitCode == 99) GTEST_SKIP() << "mount --bind is refused here";
            EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
            if (dryRun) {
                EXPECT_EQ(outcome.output,
                          "growing.txt\tShift-JIS\tLF\tFile access denied.\n"
                          "large.txt\t-\t-\tFile access denied.\n"
                          "small.txt\tShift-JIS\tLF\tconvert\n"
                          "z.txt\tShift-JIS\tLF\tconvert\n");
                EXPECT_TRUE(readBytes(directory / "small.src") == small);
                continue;
            }
            const std::vector<std::string> expected = {
                skipped("growing.txt", "File access denied."), skipped("large.txt", "File access denied."),
                converted("small.txt", "(Shift-JIS to UTF-8)"), converted("z.txt", "(Shift-JIS to UTF-8)")};
            EXPECT_EQ(statusLines(outcome.console), expected);
            EXPECT_TRUE(readBytes(directory / "small.src") ==
                        repeated(utf8Text, small.size() / sjisText.size() * utf8Text.size()));
            EXPECT_EQ(inodeOf(directory / "small.src"), smallInode);
            EXPECT_TRUE(readBytes(directory / "large.src") == large);
            EXPECT_TRUE(readBytes(directory / "growing.src") == growing);
            for (const auto& entry : fs::directory_iterator(directory.path())) {
                EXPECT_FALSE(entry.path().filename().string().starts_with("XEL.$$$")) << entry.path();
            }
        }
    }
}

bool hasCapability(const fs::path& file) {
    return getxattr(file.c_str(), "security.capability", nullptr, 0) >= 0 || errno != ENODATA;
}

// A capability that root set on a user's file is not carried to the converted file (the kernel
// drops it on any write to the file), so copying the attributes to the temporary file does not
// fail on it, for the user or for root; the dry run agrees.
TEST(Unwritable, AFileCapabilityIsNotCarriedAndStopsNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to set a capability and act as another user";
    SKIP_UNLESS_USER_MAY_RUN_XEL(fileOwner);
    for (const bool asOwner : {true, false}) {
        SCOPED_TRACE(asOwner ? "the file's owner" : "root");
        ScratchDirectory directory;
        chmod(directory.path().c_str(), 0777);
        const fs::path file = directory / "a.txt";
        writeBytes(file, sjisText);
        chown(file.c_str(), fileOwner, fileOwner);
        if (std::system(("setcap cap_net_raw+ep '" + file.string() + "' 2>/dev/null").c_str()) != 0 ||
            !hasCapability(file)) {
            GTEST_SKIP() << "setcap is missing or refused here";
        }
        for (const bool dryRun : {true, false}) {
            Invocation how;
            how.arguments = {"/O-", "/E", "/T", "a.txt"};
            if (dryRun) how.arguments.insert(how.arguments.begin(), "/G");
            how.directory = directory.path();
            how.output = Output::file;
            if (asOwner) how.user = fileOwner;
            const Outcome outcome = runXel(how);
            EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
            if (dryRun) {
                EXPECT_EQ(outcome.output, "a.txt\tShift-JIS\tLF\tconvert\n");
            } else {
                EXPECT_EQ(statusLines(outcome.console),
                          std::vector<std::string>{converted("a.txt", "(Shift-JIS to EUC)")});
            }
        }
        EXPECT_EQ(readBytes(file), eucText);
        EXPECT_FALSE(hasCapability(file));
        struct stat status {};
        ASSERT_EQ(stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, fileOwner);
    }
}

}  // namespace
}  // namespace xel::e2e
