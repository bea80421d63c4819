// The dry run (/G): the verdicts of a real run in place, one line per file on standard output,
// and nothing written anywhere.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end/other_user.h"
#include "end_to_end/xel_process.h"

namespace xel {
namespace {

using e2e::Invocation;
using e2e::Outcome;
using e2e::ScratchDirectory;
namespace fs = std::filesystem;

using e2e::capacity;

struct Sample {
    const char* name;
    std::string bytes;
    const char* code;     // the code field of its line under /E
    const char* newline;  // the newline field
};

// One file of each kind a run meets; the read-only one, the FIFO and the link are made by the
// maker.
std::vector<Sample> samples() {
    std::string large;
    while (large.size() < capacity + 5000) large += "\x88\x9f\x82\xa0 line\n";  // streams
    // Binary past what the first-block test sees: a NUL after the first block, in memory and in a
    // file that streams, past its first chunk.
    std::string nulInMemory = "\x88\x9f line\n" + std::string(40000, 'x');
    nulInMemory += '\0';
    std::string nulStreaming = large;
    nulStreaming[capacity + 100] = '\0';
    // Its first kanji past the first chunk: detection reads on.
    std::string lateKanji(capacity + 200, 'a');
    lateKanji[100] = '\n';
    lateKanji += "\x88\x9f\n";
    return {
        {"sjis.txt", "\x88\x9f\r\n", "Shift-JIS", "CR LF"},
        {"euc.txt", "\xb0\xa1\n", "EUC", "LF"},
        {"jis.txt", "\x1b$B0!\x1b(J\n", "JIS", "LF"},
        {"mac.txt", "\xb0\xa1\r", "EUC", "CR"},
        {"ascii.txt", "plain text\n", "Ascii", "LF"},
        {"oneline.txt", "\x88\x9f", "Shift-JIS", "none"},
        {"utf8.txt", "\xe4\xba\x9c\xe3\x81\x82\n", nullptr, "LF"},  // Unknown, or UTF-8 once detected
        // Binary by its first block: its newline is still its own (run after ascii.txt, and before).
        {"binary.dat", std::string("\x00\x01\x02\x03\x04 data\r\n", 12), "Binary", "CR LF"},
        {"binary-lf.dat", std::string("\x01\x02") + "abc\ndef\n", "Binary", "LF"},
        {"empty.txt", "", "-", "-"},
        {"readonly.txt", "\x88\x9f\n", "-", "-"},
        {"large.txt", large, "Shift-JIS", "LF"},
        {"fifo", "", "-", "-"},
        {"nul-late.txt", nulInMemory, "Binary", "LF"},
        {"nul-streaming.txt", nulStreaming, "Binary", "LF"},
        {"late-kanji.txt", lateKanji, "Shift-JIS", "LF"},
        // Read on to its end: its first block, not its last, gives the newline field.
        {"long-ascii.txt", std::string(capacity + 1000, 'a') + "\n", "Ascii", "none"},
        // A character no legacy code has (U+1F600).
        {"emoji.txt", "\xe4\xba\x9c \xf0\x9f\x98\x80\n", nullptr, "LF"},
        // After sjis.txt: reaches the file that a run has just converted.
        {"z-link.txt", "", "-", "-"},
    };
}

void makeMixedDirectory(const fs::path& directory) {
    for (const Sample& sample : samples()) {
        const fs::path path = directory / sample.name;
        if (std::string(sample.name) == "fifo") {
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        } else if (std::string(sample.name) == "z-link.txt") {
            fs::create_symlink("sjis.txt", path);
        } else {
            e2e::writeBytes(path, sample.bytes);
        }
    }
    ASSERT_EQ(chmod((directory / "readonly.txt").c_str(), 0444), 0);
}

// Everything a write could change, access time aside.
struct Snapshot {
    std::map<std::string, std::string> files;  // name -> inode, size, mode, times, contents
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshotOf(const fs::path& directory) {
    Snapshot snapshot;
    for (const auto& item : fs::directory_iterator(directory)) {
        struct stat status {};
        lstat(item.path().c_str(), &status);
        std::ostringstream facts;
        facts << status.st_ino << ' ' << status.st_size << ' ' << status.st_mode << ' ' << status.st_nlink << ' '
              << status.st_mtim.tv_sec << '.' << status.st_mtim.tv_nsec << ' ' << status.st_ctim.tv_sec << '.'
              << status.st_ctim.tv_nsec;
        if (S_ISREG(status.st_mode)) facts << ' ' << e2e::readBytes(item.path());
        snapshot.files[item.path().filename().string()] = facts.str();
    }
    return snapshot;
}

struct Line {
    std::string code, newline, action;
};

// The report: path -> fields; every line must have exactly four fields.
std::map<std::string, Line> reportOf(const std::string& output, std::size_t& lineCount) {
    std::map<std::string, Line> report;
    std::istringstream lines(output);
    std::string line;
    lineCount = 0;
    while (std::getline(lines, line)) {
        ++lineCount;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        EXPECT_EQ(fields.size(), 4u) << line;
        if (fields.size() == 4) report[fields[0]] = {fields[1], fields[2], fields[3]};
    }
    return report;
}

// A real run's result lines (results only, standard error to a file): name -> "convert" or the
// reason.
std::map<std::string, std::string> verdictsOf(const std::string& console) {
    std::map<std::string, std::string> verdicts;
    std::istringstream lines(console);
    std::string line;
    const std::string converted = " Converted: ", skipped = "   Skipped: ";
    while (std::getline(lines, line)) {
        const bool isConverted = line.rfind(converted, 0) == 0;
        if (!isConverted && line.rfind(skipped, 0) != 0) continue;
        const std::string rest = line.substr(converted.size());
        const std::size_t blank = rest.find(' ');
        const std::string name = rest.substr(0, blank);
        const std::size_t reason = rest.find_first_not_of(' ', blank);
        verdicts[name] = isConverted ? "convert" : rest.substr(reason);
    }
    return verdicts;
}

// The code and newline fields of the /E report, each as its sample says (but the one left out).
void expectFieldsOfEachSample(const std::map<std::string, Line>& report, const std::string& leftOut = {}) {
    for (const Sample& sample : samples()) {
        if (sample.name == leftOut) continue;
        const auto found = report.find(sample.name);
        ASSERT_NE(found, report.end()) << sample.name;
        if (sample.code != nullptr) {
            EXPECT_EQ(found->second.code, sample.code) << sample.name;
        } else {
            EXPECT_TRUE(found->second.code == "Unknown" || found->second.code == "UTF-8") << found->second.code;
        }
        EXPECT_EQ(found->second.newline, sample.newline) << sample.name;
    }
}

Outcome runIn(const fs::path& directory, std::vector<std::string> arguments, e2e::Output output) {
    Invocation how;
    how.arguments = std::move(arguments);
    how.directory = directory;
    how.output = output;
    return e2e::runXel(how);
}

TEST(DryRun, SameVerdictsAsARealRunAndNothingWritten) {
    const std::vector<std::vector<std::string>> optionSets = {
        {"/E"},       {"/S", "/M"},  {"/J", "/U", "/L"}, {"/IS", "/S"}, {"/BJ", "/T", "/P", "/Z"},
        {"/O", "/R"}, {"/IW", "/S"}, {"/W", "/T"},
    };
    for (const auto& options : optionSets) {
        SCOPED_TRACE(options.front() + " ... " + options.back());
        ScratchDirectory dry, real;
        makeMixedDirectory(dry.path());
        makeMixedDirectory(real.path());
        const Snapshot before = snapshotOf(dry.path());

        std::vector<std::string> arguments = options;
        arguments.insert(arguments.begin(), "/G");
        arguments.push_back("*");
        // Standard output on a file, which would mean output to standard output for a real run.
        const Outcome dryRun = runIn(dry.path(), arguments, e2e::Output::file);
        arguments.erase(arguments.begin());
        const Outcome realRun = runIn(real.path(), arguments, e2e::Output::devNull);

        EXPECT_EQ(dryRun.exitCode, realRun.exitCode);
        EXPECT_EQ(dryRun.exitCode, 0) << dryRun.console;
        EXPECT_EQ(dryRun.console, e2e::banner) << "the report takes the place of the status lines";
        EXPECT_TRUE(snapshotOf(dry.path()) == before) << "a file was written, touched or added";
        for (const auto& entry : fs::directory_iterator(dry.path())) {
            EXPECT_FALSE(entry.path().filename().string().starts_with("XEL.$$$"));
        }

        std::size_t lineCount = 0;
        const auto report = reportOf(dryRun.output, lineCount);
        EXPECT_EQ(lineCount, samples().size()) << dryRun.output;
        std::map<std::string, std::string> reported;
        for (const auto& [path, line] : report) reported[path] = line.action;
        const auto verdicts = verdictsOf(realRun.console);
        EXPECT_EQ(verdicts.size(), samples().size()) << realRun.console;
        EXPECT_EQ(reported, verdicts);
        if (options.front() == "/E") expectFieldsOfEachSample(report);
    }
}

// The code and newline fields are each file's own, whatever file came before it: the samples
// named in the order of "*" and in the reverse one (all but z-link.txt, whose line depends on
// sjis.txt coming first).
TEST(DryRun, EachFilesFieldsAreItsOwnInEitherOrder) {
    ScratchDirectory directory;
    makeMixedDirectory(directory.path());
    std::vector<std::string> names;
    for (const Sample& sample : samples()) {
        if (std::string(sample.name) != "z-link.txt") names.emplace_back(sample.name);
    }
    std::sort(names.begin(), names.end());
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        std::vector<std::string> arguments = {"/G", "/QQ", "/E"};
        if (reversed) {
            arguments.insert(arguments.end(), names.rbegin(), names.rend());
        } else {
            arguments.insert(arguments.end(), names.begin(), names.end());
        }
        const Outcome outcome = runIn(directory.path(), arguments, e2e::Output::pipe);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
        std::size_t lineCount = 0;
        const auto report = reportOf(outcome.output, lineCount);
        EXPECT_EQ(lineCount, names.size()) << outcome.output;
        expectFieldsOfEachSample(report, "z-link.txt");
    }
}

// Where the real run must create a temporary file in a directory it may not write, it ends with
// "File access denied."; so does the dry run, at the same file.
TEST(DryRun, EndsWhereTheRealRunWouldMeetAnError) {
    constexpr uid_t nobody = 65534;
    if (geteuid() == 0) {
        SKIP_UNLESS_USER_MAY_RUN_XEL(nobody);  // root may write any directory
    }
    auto linesOf = [](std::size_t size) {
        std::string text;
        while (text.size() < size) text += "\x88\x9f\x82\xa0 line\n";
        return text;
    };
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string second;  // b.txt
        const char* report;  // the dry run's lines before it ends
    } cases[] = {
        {"/T", {"/E", "/T"}, "\x88\x9f\n", ""},  // a.txt is the first to need it
        {"larger than memory", {"/E"}, linesOf(capacity + 5000), "a.txt\tShift-JIS\tLF\tconvert\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string>& options = c.options;
        ScratchDirectory dry, real;
        std::map<std::string, Outcome> outcomes;
        for (const ScratchDirectory* scratch : {&dry, &real}) {
            chmod(scratch->path().c_str(), 0755);
            const fs::path directory = *scratch / "locked";
            fs::create_directory(directory);
            e2e::writeBytes(directory / "a.txt", "\x88\x9f\n");
            e2e::writeBytes(directory / "b.txt", c.second);
            Invocation how;
            how.directory = directory;
            if (geteuid() == 0) {
                how.user = nobody;
                for (const char* name : {"a.txt", "b.txt"}) {
                    chown((directory / name).c_str(), nobody, nobody);
                }
            }
            chmod(directory.c_str(), 0555);
            how.arguments = options;
            how.arguments.push_back("*.txt");
            if (scratch == &dry) how.arguments.insert(how.arguments.begin(), "/G");
            how.output = scratch == &dry ? e2e::Output::pipe : e2e::Output::devNull;
            outcomes[scratch == &dry ? "dry" : "real"] = e2e::runXel(how);
            chmod(directory.c_str(), 0755);
        }
        EXPECT_EQ(outcomes["real"].exitCode, 5) << outcomes["real"].console;
        EXPECT_EQ(outcomes["dry"].exitCode, 5) << outcomes["dry"].console;
        EXPECT_TRUE(outcomes["dry"].console.ends_with("Error: File access denied.\n"));
        EXPECT_EQ(outcomes["dry"].output, c.report);
    }
}

// What the temporary file must be given or hold: the input's group, which a user outside that
// group cannot give it (5), and the converted text under the file-size limit (101), of a file in
// memory and of one that streams through the temporary file. The dry run ends where the real run
// ends.
TEST(DryRun, EndsWhereTheTemporaryFileCouldNotBeMade) {
    constexpr uid_t nobody = 65534;
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a file a group its user is not in";
    SKIP_UNLESS_USER_MAY_RUN_XEL(nobody);
    const struct {
        const char* name;
        bool foreignGroup;
        std::optional<rlim_t> fileSizeLimit;
        std::size_t size;
        int exitCode;
        const char* option = nullptr;  // /TH1: the blocks stream through one thread
    } cases[] = {
        {"a group the user is not in", true, std::nullopt, 40000, 5},
        {"past the file-size limit", false, 30000, 40000, 101},
        {"past the file-size limit while it streams", false, 900000, 1500000, 101},
        {"past the file-size limit while it streams on one thread", false, 900000, 1500000, 101, "/TH1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        while (text.size() < c.size) text += "\x93\xfa\x96\x7b\x8c\xea\n";
        std::map<std::string, Outcome> outcomes;
        for (const bool dry : {true, false}) {
            ScratchDirectory scratch;
            chmod(scratch.path().c_str(), 0755);
            const fs::path directory = scratch / "w";
            fs::create_directory(directory);
            e2e::writeBytes(directory / "a.txt", text);
            chown(directory.c_str(), nobody, nobody);
            chown((directory / "a.txt").c_str(), nobody, c.foreignGroup ? 0 : nobody);
            chmod((directory / "a.txt").c_str(), 0664);
            Invocation how;
            how.directory = directory;
            how.user = nobody;
            how.fileSizeLimit = c.fileSizeLimit;
            how.arguments = {"/W", "/T", "a.txt"};
            if (dry) how.arguments.insert(how.arguments.begin(), "/G");
            if (c.option != nullptr) how.arguments.insert(how.arguments.begin(), c.option);
            how.output = dry ? e2e::Output::pipe : e2e::Output::devNull;
            if (!dry) how.arguments.push_back("/O-");
            outcomes[dry ? "dry" : "real"] = e2e::runXel(how);
        }
        EXPECT_EQ(outcomes["real"].exitCode, c.exitCode) << outcomes["real"].console;
        EXPECT_EQ(outcomes["dry"].exitCode, c.exitCode) << outcomes["dry"].console;
        EXPECT_EQ(outcomes["dry"].output, "");
    }
}

// A file reached under a second name (a symbolic or a hard link) after it was converted holds
// the target code: a real run skips it, and so does the dry run, though nothing was converted.
TEST(DryRun, ANameThatReachesAConvertedFileAgain) {
    ScratchDirectory dry, real;
    for (const ScratchDirectory* directory : {&dry, &real}) {
        e2e::writeBytes(*directory / "a.txt", "\x88\x9f\n");
        fs::create_symlink("a.txt", *directory / "b.txt");
        fs::create_hard_link(*directory / "a.txt", *directory / "c.txt");
    }
    const std::vector<std::string> arguments = {"/IS", "/E", "*"};
    std::vector<std::string> dryArguments = arguments;
    dryArguments.insert(dryArguments.begin(), "/G");
    const Outcome dryRun = runIn(dry.path(), dryArguments, e2e::Output::pipe);
    const Outcome realRun = runIn(real.path(), arguments, e2e::Output::devNull);
    std::size_t lineCount = 0;
    std::map<std::string, std::string> reported;
    for (const auto& [path, line] : reportOf(dryRun.output, lineCount)) reported[path] = line.action;
    const auto verdicts = verdictsOf(realRun.console);
    EXPECT_EQ(verdicts.at("a.txt"), "convert");
    EXPECT_EQ(verdicts.at("b.txt"), "EUC already exists.");
    EXPECT_EQ(reported, verdicts);
    EXPECT_EQ(e2e::readBytes(dry / "a.txt"), "\x88\x9f\n");
}

TEST(DryRun, ExitCodesAsForARealRun) {
    ScratchDirectory directory;
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"/E", "missing*.txt"}, {"/E", "/X", "a.txt"}}) {
        std::vector<std::string> dryArguments = arguments;
        dryArguments.insert(dryArguments.begin(), "/G");
        const Outcome dryRun = runIn(directory.path(), dryArguments, e2e::Output::pipe);
        const Outcome realRun = runIn(directory.path(), arguments, e2e::Output::devNull);
        EXPECT_NE(dryRun.exitCode, 0);
        EXPECT_EQ(dryRun.exitCode, realRun.exitCode) << arguments.back();
        EXPECT_EQ(dryRun.console, realRun.console) << arguments.back();
        EXPECT_EQ(dryRun.output, "");
    }
}

// Standard input redirected is analysed as a real run would (to standard output, so always
// converted); at a terminal nothing is read from it.
TEST(DryRun, StandardInput) {
    ScratchDirectory directory;
    e2e::writeBytes(directory / "in.txt", "\xb0\xa1\r\n");
    Invocation how;
    how.arguments = {"/G", "/E"};
    how.output = e2e::Output::pipe;
    how.input = e2e::Input::file;
    how.inputFile = directory / "in.txt";
    EXPECT_EQ(e2e::runXel(how).output, "-\tEUC\tCR LF\tconvert\n");
    how.input = e2e::Input::pipe;
    how.inputData = "\x88\x9f\n";
    EXPECT_EQ(e2e::runXel(how).output, "-\tShift-JIS\tLF\tconvert\n");
    how.input = e2e::Input::terminal;
    how.arguments = {"/G", "/I"};
    const Outcome typed = e2e::runXel(how);
    EXPECT_EQ(typed.exitCode, 0);
    EXPECT_EQ(typed.output, "-\t-\t-\tconvert\n");
}

// The reader leaving is a normal end; a full standard output is "Disk full.".
TEST(DryRun, ReportOnAnUnwillingStandardOutput) {
    ScratchDirectory directory;
    for (int i = 0; i < 50; ++i) {
        std::string name = "f";
        name += std::to_string(i);
        e2e::writeBytes(directory / name, "\x88\x9f\n");
    }
    Invocation how;
    how.arguments = {"/G", "/E", "*"};
    how.directory = directory.path();
    how.output = e2e::Output::pipe;
    how.readerKeeps = 10;
    const Outcome gone = e2e::runXel(how);
    EXPECT_EQ(gone.exitCode, 0);
    EXPECT_EQ(gone.signal, 0);
    how.output = e2e::Output::devFull;
    const Outcome full = e2e::runXel(how);
    EXPECT_EQ(full.exitCode, 101);
    EXPECT_EQ(full.console, e2e::banner + "\nError: Disk full.\n");
}

TEST(DryRun, OddNamesAreEscaped) {
    ScratchDirectory directory;
    e2e::writeBytes(directory / "tab\there\\.txt", "\x88\x9f\n");
    e2e::writeBytes(directory / "line\nbreak\x1b.txt", "text");
    e2e::writeBytes(directory /
                        "c1\xc2\x9b"
                        "31m.txt",
                    "text");  // CSI in UTF-8 form
    const Outcome result = runIn(directory.path(), {"/G", "/E", "*"}, e2e::Output::pipe);
    EXPECT_EQ(result.output,
              "c1\\xc2\\x9b31m.txt\tAscii\tnone\tNo KANJI code exists.\n"
              "line\\nbreak\\x1b.txt\tAscii\tnone\tNo KANJI code exists.\n"
              "tab\\there\\\\.txt\tShift-JIS\tLF\tconvert\n");
}

}  // namespace
}  // namespace xel
