// Where converted text goes and what it looks like there: in place, through the temporary file,
// streamed for a file larger than memory, to standard output for several files; newline
// conversion with and without /L, ^Z removal, and the kept date and time.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

// Sizes below are multiples of this, with a few bytes added or taken away to move the end of the
// data onto or just past a multiple.
constexpr std::size_t block = 32768;

// Shift-JIS text of exactly the given size: lines made by iconv from UTF-8, padded with ASCII.
std::string sjisTextOfSize(std::size_t size) {
    // Static, so iconv runs once for the whole test program and later calls reuse the line.
    static const std::string line = iconvOf(
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87\xe7\xab\xa0 text 123\r\n", "UTF-8", "SHIFT_JIS");
    std::string sjis;
    while (sjis.size() + line.size() <= size) sjis += line;
    // Only whole lines go in above, so no double-byte character is cut at the end; the padding is
    // shorter than one line. The subtraction cannot wrap because the loop keeps the text at or
    // below the requested size. A size smaller than one line gives nothing but x, which is plain
    // ASCII and no longer recognisable as Shift-JIS.
    sjis.append(size - sjis.size(), 'x');
    return sjis;
}

TEST(Writing, InPlaceTemporaryFileAndStreaming) {
    struct Case {
        const char* name;
        std::size_t size;
        std::vector<std::string> options;
        // True when the same inode must hold the result, meaning the file was rewritten in place;
        // false when another file must have taken over the name.
        bool keepsInode;
    };
    // The sizes capacity and capacity + 1 stand on either side of the switch to streaming, so both
    // rows must stay for the limit to be pinned exactly.
    const Case cases[] = {
        {"small file in place", 5000, {"/E"}, true},
        {"several blocks in place", 5 * block + 17, {"/E"}, true},
        // The original is kept beside the pool until the cut, so a file of the whole capacity
        // is still rewritten in place.
        {"ten blocks, in place", 10 * block + 1, {"/E"}, true},
        {"exactly the capacity, in place", capacity, {"/E"}, true},
        {"small file with /T", 5000, {"/E", "/T"}, false},
        {"one byte over the capacity streams", capacity + 1, {"/E"}, false},
        {"large file streams", 3 * capacity + 12345, {"/E"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        const std::string original = sjisTextOfSize(c.size);
        writeBytes(directory / "big.txt", original);
        // The mode is set explicitly so that a replacement file has something to inherit: one
        // created with default permissions would normally not end up as 0640.
        chmod((directory / "big.txt").c_str(), 0640);
        // Must be read before the run, since afterwards the name may belong to a different inode.
        const ino_t before = inodeOf(directory / "big.txt");
        std::vector<std::string> arguments = c.options;
        arguments.push_back("big.txt");
        const Outcome outcome = convertFiles(directory, arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        // The name fills a field of 14 columns: the 7 characters of big.txt are followed by 7
        // spaces, the 5 of a.txt in later tests by 9.
        EXPECT_EQ(outcome.console, runStart + " Converted: big.txt       (Shift-JIS to EUC)\n");
        const std::string converted = readBytes(directory / "big.txt");
        // Compared inside EXPECT_TRUE so that a mismatch does not print the whole text twice; the
        // other tests with large contents do the same.
        EXPECT_TRUE(converted == iconvOf(original, "SHIFT_JIS", "EUC-JP")) << "the converted text differs";
        // Checks both directions: a row with false fails if the inode stayed the same.
        EXPECT_EQ(inodeOf(directory / "big.txt") == before, c.keepsInode);
        EXPECT_EQ(fs::status(directory / "big.txt").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
    }
}

TEST(Writing, OutputThatOutgrowsItsInputSwitchesToTheTemporaryFile) {
    // Half-width katakana take one byte in Shift-JIS and two in EUC.
    ScratchDirectory directory;
    // This pair is not valid EUC, whereas a run of B1 bytes alone could also be read as EUC pairs.
    // It makes the text unambiguous Shift-JIS.
    std::string original = "\x88\x9f";
    original.append(16 * block, '\xb1');
    writeBytes(directory / "kana.txt", original);
    const ino_t before = inodeOf(directory / "kana.txt");
    const Outcome outcome = convertFiles(directory, {"/E", "kana.txt"});
    EXPECT_EQ(outcome.exitCode, 0);
    std::string expected = "\xb0\xa1";
    // EUC puts the prefix 8E before the unchanged katakana byte, so 2 + 524288 bytes of input
    // become 2 + 1048576 bytes of output.
    for (std::size_t i = 0; i < 16 * block; ++i) expected += "\x8e\xb1";
    EXPECT_TRUE(readBytes(directory / "kana.txt") == expected);
    // No /T is given, so a changed inode means that the program left the in-place path by itself.
    EXPECT_NE(inodeOf(directory / "kana.txt"), before);
    EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
}

TEST(Writing, InPlaceRewriteKeepsHardLinks) {
    ScratchDirectory directory;
    writeBytes(directory / "a.txt", "\x88\x9f and more text");
    fs::create_hard_link(directory / "a.txt", directory / "link.txt");
    const Outcome outcome = convertFiles(directory, {"/E", "a.txt"});
    EXPECT_EQ(outcome.exitCode, 0);
    // Read through the other name on purpose: both names share one inode, and replacing a.txt with
    // a new file would leave the old bytes visible here.
    EXPECT_EQ(readBytes(directory / "link.txt"), "\xb0\xa1 and more text");
}

TEST(Writing, FileNamedThroughASymbolicLinkConvertsItsTarget) {
    for (const char* option : {"/T-", "/T"}) {
        SCOPED_TRACE(option);
        ScratchDirectory directory;
        fs::create_directory(directory / "real");
        writeBytes(directory / "real" / "target.txt", "\x88\x9f text");
        // The link text is relative to the directory that holds the link, so it resolves wherever
        // the scratch directory lies.
        fs::create_symlink("real/target.txt", directory / "link.txt");
        const Outcome outcome = convertFiles(directory, {"/E", option, "link.txt"});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, runStart + " Converted: link.txt      (Shift-JIS to EUC)\n");
        // is_symlink looks at the link itself. A result renamed over link.txt would turn it into a
        // regular file and leave the target unconverted, which matters above all with /T.
        EXPECT_TRUE(fs::is_symlink(directory / "link.txt"));
        EXPECT_EQ(readBytes(directory / "real" / "target.txt"), "\xb0\xa1 text");
        // Link and target lie in different directories, so a leftover temporary file is looked for
        // in both.
        EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
        EXPECT_FALSE(fs::exists(directory / "real" / "XEL.$$$"));
    }
}

TEST(Writing, NewlineConversionWithAndWithoutL) {
    struct Case {
        std::string content;
        std::vector<std::string> options;
        // The expected console line without runStart and the final newline, which are added in the
        // comparison.
        std::string line;
        std::string after;
    };
    const std::string lf = "\x88\x9f\nA\n";
    const std::string crLf = "\x88\x9f\r\nA\r\n";
    const std::string cr = "\x88\x9f\rA\r";
    const std::string converted = " Converted: a.txt         (Shift-JIS)";
    const std::string already = "   Skipped: a.txt         Shift-JIS code already exists.";
    // Except in the /E row the character code needs no change, so the newlines alone decide
    // between converting and skipping. With /L, CR LF text under /M is converted although its
    // bytes stay equal; /L without a newline option still skips. In the mixed row the leading LF
    // already matches /U, so the later CR LF and CR stay. In the /E row the file is converted
    // anyway, and CR LF, LF and CR all become LF.
    const Case cases[] = {
        {lf, {"/M"}, converted, crLf},
        {crLf, {"/M"}, already, crLf},
        {crLf, {"/M", "/L"}, converted, crLf},
        {lf, {"/L"}, already, lf},
        {crLf, {"/U"}, converted, lf},
        {lf, {"/MA"}, converted, cr},
        {cr, {"/U", "/L"}, converted, lf},
        {"\x88\x9f\nB\r\nC\r", {"/U"}, already, "\x88\x9f\nB\r\nC\r"},  // the first newline decides
        {"\x88\x9f\r\nB\nC\rD", {"/E", "/U"}, " Converted: a.txt         (Shift-JIS to EUC)", "\xb0\xa1\nB\nC\nD"},
        {"plain\r\ntext\r\n", {"/U"}, " Converted: a.txt         (Ascii)", "plain\ntext\n"},
        {"plain\ntext\n", {"/U"}, "   Skipped: a.txt         No KANJI code exists.", "plain\ntext\n"},
    };
    for (const Case& c : cases) {
        std::string options;
        for (const std::string& option : c.options) options += option + " ";
        SCOPED_TRACE(options + c.line);
        ScratchDirectory directory;
        writeBytes(directory / "a.txt", c.content);
        // /S comes first so that a row can override it: the row with /E expects EUC output.
        std::vector<std::string> arguments = {"/S"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("a.txt");
        const Outcome outcome = convertFiles(directory, arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, runStart + c.line + "\n");
        EXPECT_EQ(readBytes(directory / "a.txt"), c.after);
    }
}

TEST(Writing, NewlinesOfAStreamingFileAcrossBlocksAndChunks) {
    ScratchDirectory directory;
    std::string original = "\x88\x9f";
    while (original.size() < 2 * capacity + 999) original += "line\r\n";
    // CR LF pairs cut by the block boundaries and a lone CR at a chunk boundary.
    original[block - 1] = '\r';
    // Offset 32767 ends the first block and 32768 starts the second. The CR written at 32767
    // replaces the LF of an existing pair, so the text reads CR CR LF there and must give two
    // newlines, one for the lone CR and one for the split pair.
    original[block] = '\n';
    original[capacity - 1] = '\r';
    // Any byte but LF would do: it keeps the CR before it from being half of a pair.
    original[capacity] = 'x';
    writeBytes(directory / "a.txt", original);
    const Outcome outcome = convertFiles(directory, {"/S", "/U", "a.txt"});
    EXPECT_EQ(outcome.exitCode, 0);
    std::string expected;
    for (std::size_t i = 0; i < original.size(); ++i) {
        if (original[i] == '\r') {
            expected += '\n';
            // Steps over the LF of a pair so that it yields one newline; the bounds check covers a
            // CR as the last byte. Working byte by byte is sound because a Shift-JIS second byte
            // is never CR or LF.
            if (i + 1 < original.size() && original[i + 1] == '\n') ++i;
        } else {
            expected += original[i];
        }
    }
    EXPECT_TRUE(readBytes(directory / "a.txt") == expected);
}

TEST(Writing, RemovesOneTrailingCtrlZ) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> options;
        std::string after;
    };
    // A hex escape swallows all hex digits after it, so text placed right behind one must not
    // begin with 0-9 or a-f; the t of text ends it.
    const Case cases[] = {
        {"in place", "\x88\x9ftext\x1a", {"/E", "/Z"}, "\xb0\xa1text"},
        {"only one", "\x88\x9ftext\x1a\x1a", {"/E", "/Z"}, "\xb0\xa1text\x1a"},
        {"through the temporary file", "\x88\x9ftext\x1a", {"/E", "/Z", "/T"}, "\xb0\xa1text"},
        {"kept without /Z", "\x88\x9ftext\x1a", {"/E"}, "\xb0\xa1text\x1a"},
        {"to CR LF as well", "\x88\x9ftext\n\x1a", {"/E", "/Z", "/M"}, "\xb0\xa1text\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "a.txt", c.content);
        std::vector<std::string> arguments = c.options;
        arguments.push_back("a.txt");
        EXPECT_EQ(convertFiles(directory, arguments).exitCode, 0);
        EXPECT_EQ(readBytes(directory / "a.txt"), c.after);
    }
}

// A streaming file whose output ends exactly on a block boundary has its ^Z in the file already.
TEST(Writing, CtrlZOfAStreamingFileAlreadyWrittenIsCutFromTheFile) {
    std::string original = "\xb0\xa1";  // EUC, converted pair for pair: the output is as long
    // 2 + (19 * 32768 - 3) + 1 is exactly 19 blocks, which makes ^Z the last byte of the last full
    // block. Changing the filler length loses the case under test.
    original.append(19 * block - 3, 'a');
    original += '\x1a';
    std::string expected = "\x88\x9f";
    expected.append(19 * block - 3, 'a');

    ScratchDirectory directory;
    writeBytes(directory / "a.txt", original);
    EXPECT_EQ(convertFiles(directory, {"/S", "/Z", "a.txt"}).exitCode, 0);
    EXPECT_TRUE(readBytes(directory / "a.txt") == expected);

    // On a pipe, or a file opened for writing only, the byte is out already and cannot be looked
    // at again: it stays, and the run still succeeds.
    for (const Output output : {Output::pipe, Output::file}) {
        SCOPED_TRACE(output == Output::pipe ? "pipe" : "write-only file");
        // Restores the EUC input, because the run above converted the file in place.
        writeBytes(directory / "a.txt", original);
        Invocation how;
        how.arguments = {"/S", "/Z", "/O", "a.txt"};
        how.directory = directory.path();
        how.output = output;
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, runStart + " Converted: a.txt         (EUC to Shift-JIS)\n");
        // The full 19 blocks, one byte longer than the result in the file above.
        EXPECT_TRUE(outcome.output == expected + "\x1a");
        EXPECT_TRUE(readBytes(directory / "a.txt") == original);
    }
}

// JIS made of nothing but escape sequences converts to nothing; a streaming file whose output is
// empty has no last byte to look at for /Z.
TEST(Writing, EmptyOutputOfAStreamingFileWithZ) {
    ScratchDirectory directory;
    std::string original;
    while (original.size() <= capacity) original += "\x1b$B\x1b(J";
    writeBytes(directory / "a.txt", original);
    const Outcome outcome = convertFiles(directory, {"/S", "/Z", "a.txt"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, runStart + " Converted: a.txt         (JIS to Shift-JIS)\n");
    EXPECT_TRUE(fs::exists(directory / "a.txt"));
    // The result replaces the input even when it is empty: the file must remain, with length zero,
    // and not be removed or left unconverted.
    EXPECT_EQ(fs::file_size(directory / "a.txt"), 0u);
}

TEST(Writing, PreserveTimestampKeepsTheInputsTime) {
    // The uneven nanoseconds expose a copy made at a coarser resolution: with microseconds,
    // 123456789 would come back as 123456000.
    const timespec old{981173106, 123456789};  // 2001-02-03, with nanoseconds
    struct Case {
        const char* name;
        std::size_t size;
        std::vector<std::string> options;
        bool keeps;
    };
    const Case cases[] = {
        {"in place", 3000, {"/E", "/P"}, true},
        {"through the temporary file", 3000, {"/E", "/P", "/T"}, true},
        {"streaming", capacity + 5000, {"/E", "/P"}, true},
        {"without /P", 3000, {"/E"}, false},
        {"without /P, /T", 3000, {"/E", "/T"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "a.txt", sjisTextOfSize(c.size));
        // The first entry is the access time, left alone by UTIME_OMIT; the second is the
        // modification time.
        const timespec times[2] = {{0, UTIME_OMIT}, old};
        ASSERT_EQ(utimensat(AT_FDCWD, (directory / "a.txt").c_str(), times, 0), 0);
        std::vector<std::string> arguments = c.options;
        arguments.push_back("a.txt");
        EXPECT_EQ(convertFiles(directory, arguments).exitCode, 0);
        // The keyword struct is required, because the function stat hides the type of the same
        // name.
        struct stat status {};
        ASSERT_EQ(stat((directory / "a.txt").c_str(), &status), 0);
        const bool same = status.st_mtim.tv_sec == old.tv_sec && status.st_mtim.tv_nsec == old.tv_nsec;
        EXPECT_EQ(same, c.keeps);
        if (!c.keeps) {
            // Being merely different would also fit a truncated copy of the old time; a gap of
            // over 1000000 seconds, about eleven days, shows a fresh one.
            EXPECT_GT(status.st_mtim.tv_sec, old.tv_sec + 1000000);
        }
    }
}

TEST(Writing, SkippedFileIsOnlyRead) {
    ScratchDirectory directory;
    writeBytes(directory / "a.txt", "\x88\x9f text");
    const timespec old{981173106, 5};
    const timespec times[2] = {{0, UTIME_OMIT}, old};
    utimensat(AT_FDCWD, (directory / "a.txt").c_str(), times, 0);
    const ino_t before = inodeOf(directory / "a.txt");
    // The text is Shift-JIS already, so /S has nothing to do, and /T must not cause a rewrite
    // either. Skipping counts as success.
    EXPECT_EQ(convertFiles(directory, {"/S", "/T", "a.txt"}).exitCode, 0);
    struct stat status {};
    stat((directory / "a.txt").c_str(), &status);
    EXPECT_EQ(status.st_mtim.tv_sec, old.tv_sec);
    EXPECT_EQ(status.st_mtim.tv_nsec, old.tv_nsec);
    EXPECT_EQ(status.st_ino, before);
}

TEST(Writing, SeveralFilesToStandardOutputFollowEachOther) {
    ScratchDirectory directory;
    const std::string a = "\x88\x9f one\n";
    const std::string b = "\xb0\xa1 two\n";
    // JIS carries the same character in seven bits: 0! is 30 21, and setting the high bits gives
    // the B0 A1 expected below.
    const std::string c = "\x1b$B0!\x1b(J three\n";
    writeBytes(directory / "a.txt", a);
    writeBytes(directory / "b.txt", b);
    writeBytes(directory / "c.txt", c);
    for (const Output output : {Output::file, Output::pipe}) {
        Invocation how;
        how.arguments = {"/E", "/O", "a.txt", "b.txt", "c.txt"};
        how.directory = directory.path();
        how.output = output;
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 0);
        // The results follow in argument order with nothing between them. b.txt is EUC already,
        // yet it is passed through and reported as converted, since skipping it would leave a hole
        // in the output.
        EXPECT_EQ(outcome.output, "\xb0\xa1 one\n" + b + "\xb0\xa1 three\n");
        // Messages arrive apart from the converted text, so they cannot mix with it even when
        // output is redirected.
        EXPECT_EQ(outcome.console, runStart +
                                       " Converted: a.txt         (Shift-JIS to EUC)\n"
                                       " Converted: b.txt         (EUC)\n"
                                       " Converted: c.txt         (JIS to EUC)\n");
    }
    EXPECT_EQ(readBytes(directory / "a.txt"), a);
    EXPECT_EQ(readBytes(directory / "c.txt"), c);
    EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
}

TEST(Writing, StandardOutputToAFileByDefaultLeavesFilesAlone) {
    ScratchDirectory directory;
    const std::string original = sjisTextOfSize(capacity + 100);
    writeBytes(directory / "a.txt", original);
    Invocation how;
    // Without /O, standard output being a file is enough to send the text there.
    how.arguments = {"/E", "a.txt"};
    how.directory = directory.path();
    how.output = Output::file;
    const Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.output == iconvOf(original, "SHIFT_JIS", "EUC-JP"));
    EXPECT_TRUE(readBytes(directory / "a.txt") == original);
    EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));

    // Has to come last, as this run changes a.txt; standard output is still a file, so only /O-
    // makes the difference.
    how.arguments = {"/E", "/O-", "a.txt"};  // /O- converts in place after all
    EXPECT_EQ(runXel(how).output, "");
    EXPECT_TRUE(readBytes(directory / "a.txt") == iconvOf(original, "SHIFT_JIS", "EUC-JP"));
}

}  // namespace
}  // namespace xel::e2e
