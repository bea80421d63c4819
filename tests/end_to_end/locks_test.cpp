// Locks by what a run does: a run that only reads a file (to standard output) shares it with
// every other reader and is refused only while a rewrite holds it; a rewrite holds it alone; a dry
// run takes no lock at all and tells "File is in use." from the locks others hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end/disk_stage.h"
#include "end_to_end/preloading.h"
#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

// Shift-JIS text of at least the given size, and its EUC form.
struct Text {
    std::string sjis;
    std::string euc;
};

Text textOfSize(std::size_t size) {
    Text text;
    for (std::size_t line = 0; text.sjis.size() < size; ++line) {
        const std::string tail = " line " + std::to_string(line) + "\n";
        text.sjis += "\x88\x9f" + tail;
        text.euc += "\xb0\xa1" + tail;
    }
    return text;
}

// A lock that another process (this one) holds on a file while it lives.
class HeldLock {
public:
    HeldLock(const fs::path& file, int operation) : fd_(open(file.c_str(), O_RDONLY)) {
        EXPECT_EQ(flock(fd_, operation), 0) << file;
    }
    ~HeldLock() { close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

Outcome runIn(const ScratchDirectory& directory, std::vector<std::string> arguments, Output output = Output::devNull) {
    Invocation how;
    how.arguments = std::move(arguments);
    how.directory = directory.path();
    how.output = output;
    return runXel(how);
}

const std::string inUse = "   Skipped: a.txt         File is in use.\n";

// A shared lock (another reader: a second xel /O, a backup tool) never refuses a reader, and
// refuses a rewrite; an exclusive one (a rewrite) refuses both. Either way the run goes on.
TEST(Locks, AReaderIsRefusedOnlyWhileARewriteHoldsTheFile) {
    struct Case {
        const char* name;
        int held;
        std::vector<std::string> options;
        bool refused;
    };
    const Case cases[] = {
        {"reader beside a shared lock", LOCK_SH, {"/IS", "/E", "/O"}, false},
        {"reader beside an exclusive lock", LOCK_EX, {"/IS", "/E", "/O"}, true},
        {"rewrite in place beside a shared lock", LOCK_SH, {"/IS", "/E", "/O-"}, true},
        {"rewrite with /T beside a shared lock", LOCK_SH, {"/IS", "/E", "/T", "/O-"}, true},
    };
    const Text text = textOfSize(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "a.txt", text.sjis);
        writeBytes(directory / "b.txt", text.sjis);
        const bool reader = c.options.back() == "/O";
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"a.txt", "b.txt"});
        Outcome outcome;
        {
            const HeldLock lock(directory / "a.txt", c.held);
            outcome = runIn(directory, arguments, reader ? Output::file : Output::devNull);
        }
        EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
        EXPECT_EQ(outcome.console.find(inUse) != std::string::npos, c.refused) << outcome.console;
        if (reader) {
            EXPECT_TRUE(outcome.output == (c.refused ? text.euc : text.euc + text.euc)) << "output cut short";
            EXPECT_TRUE(readBytes(directory / "a.txt") == text.sjis);
        } else {
            EXPECT_TRUE(readBytes(directory / "a.txt") == text.sjis) << "a locked file was rewritten";
            EXPECT_TRUE(readBytes(directory / "b.txt") == text.euc);
        }
    }
}

// Runs to standard output of one file started together, as xargs -P starts them: each gives the
// whole converted text.
TEST(Locks, ReadersOfOneFileStartedTogetherAllGiveTheirWholeOutput) {
    constexpr std::size_t readers = 4;
    ScratchDirectory directory;
    const Text text = textOfSize(4 << 20);
    writeBytes(directory / "a.txt", text.sjis);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::vector<Outcome> outcomes(readers);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < readers; ++i) {
            threads.emplace_back([&, i] {
                outcomes[i] = runIn(directory, {"/IS", "/E", "/O", "a.txt"}, Output::file);
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (const Outcome& outcome : outcomes) {
            EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
            EXPECT_EQ(outcome.console.find("Skipped"), std::string::npos) << outcome.console;
            EXPECT_EQ(outcome.output.size(), text.euc.size());
            EXPECT_TRUE(outcome.output == text.euc);
        }
    }
}

// A dry run takes no lock: one run again and again beside real runs of the same file never
// makes a real run skip it, in place or through the temporary file.
TEST(Locks, DryRunBesideARealRunNeverMakesItSkip) {
    for (const std::size_t size : {std::size_t{300000}, capacity * 3}) {
        SCOPED_TRACE(size);
        ScratchDirectory directory;
        const Text text = textOfSize(size);
        writeBytes(directory / "a.txt", text.sjis);
        std::atomic<bool> done{false};
        std::thread dryRuns([&] {
            for (int i = 0; !done; ++i) runIn(directory, {"/G", i % 2 == 0 ? "/E" : "/O", "a.txt"});
        });
        for (int round = 0; round < 12; ++round) {
            const bool toEuc = round % 2 == 0;
            const Outcome outcome = runIn(directory, {toEuc ? "/E" : "/S", "/O-", "a.txt"});
            EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
            EXPECT_NE(outcome.console.find(" Converted: a.txt"), std::string::npos) << "round " << round << "\n"
                                                                                    << outcome.console;
            if (outcome.console.find(" Converted: a.txt") == std::string::npos) break;
            EXPECT_TRUE(readBytes(directory / "a.txt") == (toEuc ? text.euc : text.sjis));
        }
        done = true;
        dryRuns.join();
    }
}

// The dry run asks for no lock at all: on a file system whose locks are all refused (and
// logged), it asks for none.
TEST(Locks, DryRunAsksForNoLock) {
    ScratchDirectory directory, logDirectory;
    writeBytes(directory / "a.txt", textOfSize(3000).sjis);
    const fs::path log = logDirectory / "asked";
    for (const char* output : {"/O-", "/O"}) {
        SCOPED_TRACE(output);
        Invocation how;
        how.arguments = {"/G", "/E", output, "a.txt"};
        how.directory = directory.path();
        how.output = Output::pipe;
        how.environment = preloading(XEL_REFUSING_FILE_SYSTEM, {"XEL_LOCKS_REFUSED=" + std::to_string(ENOLCK),
                                                                "XEL_LOCKS_REFUSED_LOG=" + log.string()});
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
        EXPECT_EQ(outcome.output, "a.txt\tShift-JIS\tLF\tconvert\n");
        EXPECT_FALSE(fs::exists(log)) << "the dry run asked for a lock";
    }
}

// What the dry run says of a locked file is what the real run does: a rewrite is refused by any
// flock on the file, a reader by an exclusive one only.
TEST(Locks, DryRunPredictsInUseFromTheLocksOthersHold) {
    if (access("/proc/locks", R_OK) != 0) GTEST_SKIP() << "no /proc/locks on this host";
    const std::string converts = "a.txt\tShift-JIS\tLF\tconvert\n";
    const std::string refused = "a.txt\t-\t-\tFile is in use.\n";
    struct Case {
        const char* name;
        int held;  // 0: no lock
        const char* output;
        const std::string& expected;
    };
    const Case cases[] = {
        {"rewrite, no lock", 0, "/O-", converts},
        {"reader, no lock", 0, "/O", converts},
        {"rewrite, shared lock", LOCK_SH, "/O-", refused},
        {"reader, shared lock", LOCK_SH, "/O", converts},
        {"rewrite, exclusive lock", LOCK_EX, "/O-", refused},
        {"reader, exclusive lock", LOCK_EX, "/O", refused},
    };
    const Text text = textOfSize(3000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "a.txt", text.sjis);
        std::vector<std::string> options = {"/E", c.output, "a.txt"};
        Outcome dry, real;
        {
            std::optional<HeldLock> lock;
            if (c.held != 0) lock.emplace(directory / "a.txt", c.held);
            std::vector<std::string> dryOptions = options;
            dryOptions.insert(dryOptions.begin(), "/G");
            dry = runIn(directory, dryOptions, Output::pipe);
            real = runIn(directory, options, Output::file);
        }
        EXPECT_EQ(dry.exitCode, 0) << dry.console;
        EXPECT_EQ(dry.output, c.expected);
        EXPECT_EQ(real.exitCode, 0) << real.console;
        EXPECT_EQ(real.console.find(inUse) != std::string::npos, &c.expected == &refused) << real.console;
    }
}

// On btrfs, stat gives each subvolume a device of its own while the list of locks names the
// file system's: the prediction still finds the lock, in the top subvolume and in another.
TEST(Locks, DryRunPredictsInUseOnBtrfs) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a loop device";
    if (std::system("command -v mkfs.btrfs > /dev/null 2>&1 && command -v btrfs > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "the btrfs tools are not installed";
    }
    const DiskStage stage(std::map<std::string, std::string>{{"a.txt", "\x88\x9f\n"}});
    // flock holds a shared lock on each file while xel runs beside it.
    const std::string script =
        "set -e\n"
        "unset XEL\n"
        "truncate -s 200M \"$STAGE/image\"\n"
        "mkfs.btrfs -q \"$STAGE/image\" > /dev/null 2>&1\n"
        "mount -o loop \"$STAGE/image\" \"$STAGE/disk\" 2> /dev/null || { touch \"$STAGE/refused\"; exit 0; }\n"
        "cd \"$STAGE/disk\"\n"
        "btrfs subvolume create sub > /dev/null\n"
        "cp \"$STAGE/in/a.txt\" a.txt\n"
        "cp \"$STAGE/in/a.txt\" sub/a.txt\n"
        "for file in a.txt sub/a.txt; do\n"
        "  rm -f \"$STAGE/holder\"\n"
        "  flock -s -o $file sh -c 'echo $$ > \"$STAGE/holder.new\"; mv \"$STAGE/holder.new\" "
        "\"$STAGE/holder\"; exec sleep 30' &\n"
        "  while [ ! -e \"$STAGE/holder\" ]; do sleep 0.05; done\n"
        "  \"$PROGRAM\" /G /QQ /E $file >> \"$STAGE/notes\" || true\n"
        "  \"$PROGRAM\" /G /QQ /O /E $file >> \"$STAGE/notes\" || true\n"
        "  kill \"$(cat \"$STAGE/holder\")\"\n"
        "  wait\n"
        "done\n"
        "echo 0 > \"$STAGE/exit\"\n"
        "cd /\n"
        "umount \"$STAGE/disk\"\n";
    if (!stage.run(script, "-m", " > /dev/null 2>&1")) GTEST_SKIP() << "cannot run in a private mount namespace";
    if (stage.holds("refused")) GTEST_SKIP() << "the kernel refused to mount a loop btrfs image";
    EXPECT_EQ(stage.results().notes,
              "a.txt\t-\t-\tFile is in use.\n"
              "a.txt\tShift-JIS\tLF\tconvert\n"
              "sub/a.txt\t-\t-\tFile is in use.\n"
              "sub/a.txt\tShift-JIS\tLF\tconvert\n");
}

}  // namespace
}  // namespace xel::e2e
