// What xel decides for each file and how it says so: every verdict and early reason with the
// file left as it was or converted, the three display modes byte for byte, and names that hold
// blanks, Shift-JIS or UTF-8.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

const std::string sjisText = "\x88\x9f\x81\x40kanji\r\n";  // 亜, a full-width blank
const std::string eucText = "\xb0\xa1\xa1\xa1kanji\r\n";
const std::string jisText = "\x1b$B0!!!\x1b(Jkanji\r\n";
const std::string asciiText = "plain text\r\n";
const std::string binaryBytes = std::string(
                                    "\x7f"
                                    "ELF\x02\x01\x01\x00\x00\x00\x00\x00",
                                    12) +
                                "\x88\x9f";
const std::string ambiguousText = "\xe0\xa1\xe0\xa1\r\n";               // as good Shift-JIS as EUC
const std::string utf8Text = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n";  // 日本語

TEST(Verdicts, EachVerdictHasItsLineAndLeavesTheFileAsItShould) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> options;
        std::string line;
        std::string after;
    };
    const Case cases[] = {
        {"convert", sjisText, {"/E"}, " Converted: a.txt         (Shift-JIS to EUC)", eucText},
        {"convert from JIS", jisText, {"/S"}, " Converted: a.txt         (JIS to Shift-JIS)", sjisText},
        {"no Kanji", asciiText, {"/E"}, "   Skipped: a.txt         No KANJI code exists.", asciiText},
        {"binary", binaryBytes, {"/E"}, "   Skipped: a.txt         May be binary file.", binaryBytes},
        {"already Shift-JIS", sjisText, {"/S"}, "   Skipped: a.txt         Shift-JIS code already exists.", sjisText},
        {"already EUC", eucText, {"/E"}, "   Skipped: a.txt         EUC already exists.", eucText},
        {"already JIS", jisText, {"/J"}, "   Skipped: a.txt         JIS code already exists.", jisText},
        {"ambiguous pairs",
         ambiguousText,
         {"/E"},
         "   Skipped: a.txt         Cannot identify KANJI code.",
         ambiguousText},
        {"already UTF-8", utf8Text, {"/W"}, "   Skipped: a.txt         UTF-8 code already exists.", utf8Text},
        {"forced UTF-8 equals target", utf8Text, {"/IW", "/W"}, "   Skipped: a.txt         Nothing to do.", utf8Text},
        {"forced code equals target", sjisText, {"/IS", "/S"}, "   Skipped: a.txt         Nothing to do.", sjisText},
        {"forced JIS is written again",
         jisText,
         {"/IJ", "/BJ"},
         " Converted: a.txt         (JIS)",
         "\x1b$B0!!!\x1b(Bkanji\r\n"},
        {"forced code skips the binary test",
         binaryBytes,
         {"/IS", "/E"},
         " Converted: a.txt         (Shift-JIS to EUC)",
         std::string(binaryBytes, 0, 12) + "\xb0\xa1"},
        {"empty", "", {"/E"}, "   Skipped: a.txt         File is empty.", ""},
        // The first newline decides whether newlines are converted. A CR that ends a full first
        // block may be half of a CR LF that the block after it would complete: it decides nothing.
        {"CR ending a full first block",
         std::string(32767, 'a') + "\r",
         {"/U"},
         "   Skipped: a.txt         No KANJI code exists.",
         std::string(32767, 'a') + "\r"},
        {"CR ending a shorter file",
         std::string(32766, 'a') + "\r",
         {"/U"},
         " Converted: a.txt         (Ascii)",
         std::string(32766, 'a') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "a.txt", c.content);
        std::vector<std::string> arguments = c.options;
        arguments.push_back("a.txt");
        const Outcome outcome = convertFiles(directory, arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, runStart + c.line + "\n");
        EXPECT_EQ(readBytes(directory / "a.txt"), c.after);
        EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
    }
}

TEST(Verdicts, ReadOnlyFileIsSkippedUnlessTheTextGoesToStandardOutput) {
    ScratchDirectory directory;
    writeBytes(directory / "ro.txt", sjisText);
    chmod((directory / "ro.txt").c_str(), 0444);
    Outcome outcome = convertFiles(directory, {"/E", "ro.txt"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, runStart + "   Skipped: ro.txt        File is read only.\n");
    EXPECT_EQ(readBytes(directory / "ro.txt"), sjisText);

    Invocation how;
    how.arguments = {"/E", "/O", "ro.txt"};
    how.directory = directory.path();
    how.output = Output::file;
    outcome = runXel(how);
    EXPECT_EQ(outcome.console, runStart + " Converted: ro.txt        (Shift-JIS to EUC)\n");
    EXPECT_EQ(outcome.output, eucText);
    EXPECT_EQ(readBytes(directory / "ro.txt"), sjisText);
}

TEST(Verdicts, NamesThatAreNoRegularFileAreNotAFile) {
    ScratchDirectory directory;
    ASSERT_EQ(mkfifo((directory / "fifo.txt").c_str(), 0644), 0);
    const Outcome outcome = convertFiles(directory, {"/E", "fifo.txt", "/dev/null"});
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, runStart +
                                   "   Skipped: fifo.txt      Is not a file.\n"
                                   "   Skipped: /dev/null          Is not a file.\n");
    struct stat status {};
    ASSERT_EQ(stat((directory / "fifo.txt").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST(Verdicts, WithStandardOutputNothingIsSkippedButTheEarlyReasons) {
    ScratchDirectory directory;
    writeBytes(directory / "1.txt", asciiText);
    writeBytes(directory / "2.txt", binaryBytes);
    writeBytes(directory / "3.txt", ambiguousText);
    writeBytes(directory / "4.txt", eucText);
    writeBytes(directory / "5.txt", "");
    Invocation how;
    how.arguments = {"/E", "/O", "?.txt"};
    how.directory = directory.path();
    how.output = Output::file;
    const Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0);
    // With the text on standard output, pairs as good Shift-JIS as EUC are taken for Shift-JIS.
    EXPECT_EQ(outcome.console, runStart +
                                   " Converted: 1.txt         (Ascii)\n"
                                   " Converted: 2.txt         (Binary)\n"
                                   " Converted: 3.txt         (Shift-JIS to EUC)\n"
                                   " Converted: 4.txt         (EUC)\n"
                                   "   Skipped: 5.txt         File is empty.\n");
    EXPECT_EQ(outcome.output, asciiText + binaryBytes + iconvOf(ambiguousText, "SHIFT_JIS", "EUC-JP") + eucText);
    EXPECT_EQ(readBytes(directory / "3.txt"), ambiguousText);
}

// A file larger than memory whose first chunk is ASCII: detection reads on until it finds the code
// (or the end), and the whole file is converted from its start.
TEST(Verdicts, LargeFileWithItsFirstKanjiAfterTheFirstChunk) {
    const std::string asciiChunk = std::string(capacity + 100, 'a') + "\n";
    const std::string sjisTail = "\x93\xfa\x96\x7b\x8c\xea log\n";  // 日本語
    const std::string utf8Tail = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e log\n";
    const std::string eucTail = "\xc6\xfc\xcb\xdc\xb8\xec log\n";
    struct Case {
        const char* name;
        std::string tail;
        const char* option;
        std::string convertedTail;
        const char* suffix;
    };
    const Case cases[] = {
        {"Shift-JIS", sjisTail, "/E", eucTail, "(Shift-JIS to EUC)"},
        {"UTF-8", utf8Tail, "/S", sjisTail, "(UTF-8 to Shift-JIS)"},
        {"far past the first chunk", std::string(3 * capacity, 'b') + sjisTail, "/W",
         std::string(3 * capacity, 'b') + utf8Tail, "(Shift-JIS to UTF-8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        const std::string text = asciiChunk + c.tail;
        writeBytes(directory / "big.txt", text);
        Invocation how;
        how.arguments = {c.option, "/O", "big.txt"};
        how.directory = directory.path();
        how.output = Output::file;
        Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, runStart + " Converted: big.txt       " + c.suffix + "\n");
        EXPECT_TRUE(outcome.output == asciiChunk + c.convertedTail);

        outcome = convertFiles(directory, {c.option, "big.txt"});
        EXPECT_EQ(outcome.console, runStart + " Converted: big.txt       " + c.suffix + "\n");
        EXPECT_TRUE(readBytes(directory / "big.txt") == asciiChunk + c.convertedTail);
        EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
    }

    // Found late, the code can still be the target's.
    ScratchDirectory directory;
    writeBytes(directory / "big.txt", asciiChunk + sjisTail);
    const Outcome outcome = convertFiles(directory, {"/S", "big.txt"});
    EXPECT_EQ(outcome.console, runStart + "   Skipped: big.txt       Shift-JIS code already exists.\n");
    EXPECT_TRUE(readBytes(directory / "big.txt") == asciiChunk + sjisTail);
}

TEST(Verdicts, LargeFileAsciiToItsEndHasNoKanjiCode) {
    ScratchDirectory directory;
    const std::string text = "first\r\n" + std::string(2 * capacity + 12345, 'a') + "\r\n";
    writeBytes(directory / "big.txt", text);
    Outcome outcome = convertFiles(directory, {"/E", "big.txt"});
    EXPECT_EQ(outcome.console, runStart + "   Skipped: big.txt       No KANJI code exists.\n");
    EXPECT_TRUE(readBytes(directory / "big.txt") == text);
    EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));

    Invocation how;
    how.arguments = {"/E", "/O", "big.txt"};
    how.directory = directory.path();
    how.output = Output::file;
    outcome = runXel(how);
    EXPECT_EQ(outcome.console, runStart + " Converted: big.txt       (Ascii)\n");
    EXPECT_TRUE(outcome.output == text) << "copied whole, read again from its start";

    outcome = convertFiles(directory, {"/E", "/U", "big.txt"});  // newlines to LF: written
    EXPECT_EQ(outcome.console, runStart + " Converted: big.txt       (Ascii)\n");
    EXPECT_TRUE(readBytes(directory / "big.txt") == "first\n" + text.substr(7, text.size() - 9) + "\n");
}

// A first chunk that leaves the code undecided reads on, whatever left it so: a JIS escape that
// marks no code (a coloured log's escapes alike), a byte from 80h that decides nothing, or a
// kanji cut by the chunk's very end.
TEST(Verdicts, LargeFileWhoseFirstChunkLeavesTheCodeUndecidedIsReadOn) {
    const std::string later = "\x93\xfa\x96\x7b\r\n";  // 日本 in Shift-JIS
    const std::string laterEuc = "\xc6\xfc\xcb\xdc\r\n";
    const struct {
        const char* name;
        std::string text;
        std::string converted;
    } cases[] = {
        {"a JIS escape to ASCII", "\x1b(B" + std::string(capacity, 'a') + later,
         "\x1b(B" + std::string(capacity, 'a') + laterEuc},
        {"a byte that decides nothing", "\xa0" + std::string(capacity, 'a') + later,
         "\xa0" + std::string(capacity, 'a') + laterEuc},
        {"a kanji cut by the chunk's end", std::string(capacity - 1, 'a') + later + later,
         std::string(capacity - 1, 'a') + laterEuc + laterEuc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "big.txt", c.text);
        const Outcome outcome = convertFiles(directory, {"/E", "big.txt"});
        EXPECT_EQ(outcome.console, runStart + " Converted: big.txt       (Shift-JIS to EUC)\n");
        EXPECT_TRUE(readBytes(directory / "big.txt") == c.converted);
    }
}

// The byte that decides the code is in the file's very last block: detection reads every block
// to the end, in memory and while it reads on past the first chunk, down to a last block of one
// byte that completes a kanji cut by the block before it.
TEST(Verdicts, CodeDecidedInTheFilesVeryLastBlock) {
    const std::string sjis = "\x93\xfa\x96\x7b\n";  // 日本
    const std::string utf8 = "\xe6\x97\xa5\xe6\x9c\xac\n";
    const std::string euc = "\xc6\xfc\xcb\xdc\n";
    const struct {
        const char* name;
        std::size_t asciiBytes;  // before the text
        std::string text;
        const char* option;
        std::string converted;
        const char* suffix;
    } cases[] = {
        {"in memory", 2 * 32768 + 10, sjis, "/E", euc, "(Shift-JIS to EUC)"},
        {"in memory, a full last block", 3 * 32768 - sjis.size(), sjis, "/E", euc, "(Shift-JIS to EUC)"},
        {"in memory, a last block of one byte", 2 * 32768 - 1, "\x93\xfa", "/E", "\xc6\xfc", "(Shift-JIS to EUC)"},
        {"in memory, UTF-8", 2 * 32768 + 10, utf8, "/S", sjis, "(UTF-8 to Shift-JIS)"},
        {"read on", capacity + 2 * 32768 + 10, sjis, "/E", euc, "(Shift-JIS to EUC)"},
        {"read on, a last block of one byte", capacity + 2 * 32768 - 1, "\x93\xfa", "/E", "\xc6\xfc",
         "(Shift-JIS to EUC)"},
        {"read on, UTF-8", capacity + 2 * 32768 + 10, utf8, "/S", sjis, "(UTF-8 to Shift-JIS)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        const std::string ascii(c.asciiBytes, 'a');
        writeBytes(directory / "big.txt", ascii + c.text);
        const Outcome outcome = convertFiles(directory, {"/O-", c.option, "big.txt"});
        EXPECT_EQ(outcome.console, runStart + " Converted: big.txt       " + c.suffix + "\n");
        EXPECT_TRUE(readBytes(directory / "big.txt") == ascii + c.converted);
    }
}

// No text in Shift-JIS, EUC, JIS or UTF-8 holds a NUL byte; a PDF or a TIFF does, past a first
// block that may well look like text. Converted in place with a detected code, a file with a NUL
// anywhere is binary and left as it was; to standard output, or with a forced code, it is
// converted as any other.
TEST(BinaryFiles, NulAfterTheFirstBlockLeavesTheFileAsItWas) {
    const std::string sjisLine = "\x88\x9f\x81\x40kanji line\r\n";
    const std::string eucLine = "\xb0\xa1\xa1\xa1kanji line\r\n";
    auto repeated = [](const std::string& line, std::size_t size) {
        std::string text;
        while (text.size() < size) text += line;
        return text;
    };
    struct Case {
        const char* name;
        std::size_t nulAt;  // the NUL replaces the byte there, in a line of ASCII
        std::size_t size;
        std::vector<std::string> options;
    };
    const std::size_t memorySize = 3 * 32768;
    const std::size_t streamingSize = 3 * capacity;
    const Case cases[] = {
        {"in memory, second block", 32768 + 500, memorySize, {"/E"}},
        {"in memory, last byte's line", memorySize - 10, memorySize, {"/E"}},
        {"in memory, through the temporary file", 40000, memorySize, {"/E", "/T"}},
        {"streaming, first chunk", 40000, streamingSize, {"/E"}},
        {"streaming, a later chunk", 2 * capacity + 700, streamingSize, {"/E"}},
        {"streaming, a later chunk, /T", 2 * capacity + 700, streamingSize, {"/E", "/T"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sjis = repeated(sjisLine, c.size);
        std::string euc = repeated(eucLine, c.size);
        const std::size_t at = c.nulAt - c.nulAt % sjisLine.size() + 8;  // inside "kanji line"
        sjis[at] = '\0';
        euc[at] = '\0';
        ScratchDirectory directory;
        writeBytes(directory / "a.dat", sjis);
        std::vector<std::string> arguments = c.options;
        arguments.push_back("a.dat");
        Outcome outcome = convertFiles(directory, arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_NE(outcome.console.find("   Skipped: a.dat         May be binary file.\n"), std::string::npos)
            << outcome.console;
        EXPECT_TRUE(readBytes(directory / "a.dat") == sjis);
        EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));

        Invocation how;
        how.arguments = {"/E", "/O", "a.dat"};
        how.directory = directory.path();
        how.output = Output::file;
        outcome = runXel(how);
        EXPECT_EQ(outcome.console, runStart + " Converted: a.dat         (Shift-JIS to EUC)\n");
        EXPECT_TRUE(outcome.output == euc);

        arguments.insert(arguments.begin(), "/IS");
        outcome = convertFiles(directory, arguments);
        EXPECT_EQ(outcome.console, runStart + " Converted: a.dat         (Shift-JIS to EUC)\n");
        EXPECT_TRUE(readBytes(directory / "a.dat") == euc);
    }
}

// A file larger than memory that is ASCII until a NUL in a later chunk: found while detection
// reads on.
TEST(BinaryFiles, NulFoundWhileDetectionReadsOn) {
    ScratchDirectory directory;
    std::string text = std::string(2 * capacity, 'a') + std::string(1, '\0') + "\x88\x9f\r\n";
    writeBytes(directory / "a.dat", text);
    const Outcome outcome = convertFiles(directory, {"/E", "a.dat"});
    EXPECT_EQ(outcome.console, runStart + "   Skipped: a.dat         May be binary file.\n");
    EXPECT_TRUE(readBytes(directory / "a.dat") == text);
}

// A skip decided early in the first chunk (the file already in the target code, or its code not
// to be told) still looks through the whole chunk for a NUL: a file that fits in memory is binary
// with a NUL anywhere, its last byte included. Of a larger file nothing past the first chunk is
// read, so a NUL there leaves the code's verdict. The dry run says what the real run does.
TEST(BinaryFiles, NulInTheFirstChunkPastTheBlockThatDecidedASkip) {
    const std::string euc = "\xb0\xa1\n";
    const std::string nul(1, '\0');
    struct Case {
        const char* name;
        std::string text;
        const char* option;
        const char* code;  // in the dry run's line
        const char* newline;
        const char* reason;
    };
    std::string lastByte = sjisText;
    lastByte.append(3 * 32768 - 1 - lastByte.size(), 'a');
    lastByte += nul;
    std::string chunkEnd = euc;
    chunkEnd.append(capacity - 1 - chunkEnd.size(), 'a');
    std::string pastChunk = chunkEnd + "a" + nul + "\n" + std::string(5000, 'a');
    chunkEnd += nul + "\n" + std::string(5000, 'a');
    const Case cases[] = {
        {"in memory, the next block", euc + std::string(32768, 'a') + nul + "\n", "/E", "Binary", "LF",
         "May be binary file."},
        {"in memory, the last byte", lastByte, "/S", "Binary", "CR LF", "May be binary file."},
        {"cannot identify", ambiguousText + std::string(70000, 'a') + nul + "\n", "/E", "Binary", "CR LF",
         "May be binary file."},
        {"larger than memory, the first chunk's last byte", chunkEnd, "/E", "Binary", "LF", "May be binary file."},
        {"larger than memory, past the first chunk", pastChunk, "/E", "EUC", "LF", "EUC already exists."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "a.dat", c.text);
        Outcome outcome = convertFiles(directory, {"/O-", c.option, "a.dat"});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, runStart + "   Skipped: a.dat         " + c.reason + "\n");
        EXPECT_TRUE(readBytes(directory / "a.dat") == c.text);

        Invocation how;
        how.arguments = {"/G", "/QQ", c.option, "a.dat"};
        how.directory = directory.path();
        how.output = Output::pipe;
        outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.output, std::string("a.dat\t") + c.code + "\t" + c.newline + "\t" + c.reason + "\n");
    }
}

// PDFs as groff and Ghostscript write them: text for far more than 256 bytes, then compressed
// streams.
TEST(BinaryFiles, PdfsAreLeftAsTheyWere) {
    ScratchDirectory directory;
    struct Maker {
        const char* name;
        const char* tool;
        std::string command;
    };
    const std::string here = "'" + directory.path().string() + "/";
    const Maker makers[] = {
        {"groff.pdf", "groff", "printf '.PP\\nHello\\n' | groff -ms -Tpdf > " + here + "groff.pdf' 2>/dev/null"},
        {"ps2pdf.pdf", "ps2pdf",
         "printf '%%!PS\\n/Times-Roman findfont 12 scalefont setfont 72 720 moveto (Hello) show showpage\\n' | "
         "ps2pdf - " +
             here + "ps2pdf.pdf' 2>/dev/null"},
    };
    int made = 0;
    std::string skipped;
    for (const Maker& maker : makers) {
        const std::string probe = std::string("command -v ") + maker.tool + " >/dev/null";
        if (std::system(probe.c_str()) != 0 || std::system(maker.command.c_str()) != 0 ||
            fs::file_size(directory / maker.name) == 0) {
            skipped += std::string(" ") + maker.tool;
            fs::remove(directory / maker.name);
            continue;
        }
        ++made;
    }
    if (made == 0) GTEST_SKIP() << "cannot make a PDF: missing or failing" << skipped;
    for (const char* option : {"/S", "/E", "/J", "/W"}) {
        SCOPED_TRACE(option);
        for (const Maker& maker : makers) {
            if (!fs::exists(directory / maker.name)) continue;
            const std::string before = readBytes(directory / maker.name);
            ASSERT_NE(before.find('\0'), std::string::npos);
            const Outcome outcome = convertFiles(directory, {option, maker.name});
            EXPECT_EQ(outcome.exitCode, 0);
            EXPECT_NE(outcome.console.find("May be binary file."), std::string::npos) << outcome.console;
            EXPECT_TRUE(readBytes(directory / maker.name) == before) << maker.name;
        }
    }
    if (!skipped.empty()) std::cerr << "not made (tool missing):" << skipped << "\n";
}

// Two files, one converted and one skipped after its Converting line, in each display mode.
TEST(DisplayModes, LinesOfEachModeWithStandardErrorToAFile) {
    const std::string converted = " Converted: a.txt         (Shift-JIS to EUC)\n";
    const std::string skipped = "   Skipped: b.txt         No KANJI code exists.\n";
    struct Case {
        const char* option;
        std::string console;
    };
    const Case cases[] = {
        {"/D1", "Converting: a.txt         (Shift-JIS to EUC)\r" + converted + "Converting: b.txt\r" + skipped},
        {"/D2", "Converting: a.txt         (Shift-JIS to EUC)\n" + converted + "Converting: b.txt\n" + skipped},
        {"/D3", converted + skipped},
        {"/D0", converted + skipped},  // standard error is no console: results only, no CR
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        ScratchDirectory directory;
        writeBytes(directory / "a.txt", sjisText);
        writeBytes(directory / "b.txt", asciiText);
        const Outcome outcome = convertFiles(directory, {"/E", c.option, "a.txt", "b.txt"});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, runStart + c.console);
    }
}

TEST(DisplayModes, TerminalGivesOverwriteAndScrollWhenTheTextSharesIt) {
    ScratchDirectory directory;
    writeBytes(directory / "a.txt", sjisText);
    writeBytes(directory / "b.txt", asciiText);

    Invocation how;
    how.arguments = {"/E", "a.txt", "b.txt"};
    how.directory = directory.path();
    how.console = Console::terminal;
    Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.terminal, runStart +
                                    "Converting: a.txt         (Shift-JIS to EUC)\r"
                                    " Converted: a.txt         (Shift-JIS to EUC)\n"
                                    "Converting: b.txt\r"
                                    "   Skipped: b.txt         No KANJI code exists.\n");
    EXPECT_EQ(readBytes(directory / "a.txt"), eucText);

    how.arguments = {"/S", "/O", "a.txt", "b.txt"};
    how.output = Output::terminal;
    outcome = runXel(how);
    EXPECT_EQ(outcome.terminal, runStart + "Converting: a.txt         (EUC to Shift-JIS)\n" + sjisText +
                                    " Converted: a.txt         (EUC to Shift-JIS)\n"
                                    "Converting: b.txt         (Ascii)\n" +
                                    asciiText + " Converted: b.txt         (Ascii)\n");
    EXPECT_EQ(readBytes(directory / "a.txt"), eucText);
}

TEST(DisplayModes, QuietShowsNoStatusLine) {
    ScratchDirectory directory;
    writeBytes(directory / "a.txt", sjisText);
    Outcome outcome = convertFiles(directory, {"/E", "/D1", "/Q", "a.txt"});
    EXPECT_EQ(outcome.console, banner);
    EXPECT_EQ(readBytes(directory / "a.txt"), eucText);
    outcome = convertFiles(directory, {"/S", "/QQ", "a.txt"});
    EXPECT_EQ(outcome.console, "");
    EXPECT_EQ(readBytes(directory / "a.txt"), sjisText);
}

TEST(Names, BlanksShiftJisAndUtf8InNames) {
    ScratchDirectory directory;
    const std::string sjisName = "\x83\x65\x83\x58\x83\x67.txt";              // テスト in Shift-JIS
    const std::string utf8Name = "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.txt";  // テスト in UTF-8
    for (const std::string& name : {std::string("my file.txt"), sjisName, utf8Name}) {
        writeBytes(directory / name, sjisText);
    }
    fs::create_directory(directory / "sub dir");
    writeBytes(directory / "sub dir" / sjisName, sjisText);
    const Outcome outcome = convertFiles(directory, {"/E", "my file.txt", sjisName, utf8Name, "sub dir/*.txt"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, runStart +
                                   " Converted: my file.txt   (Shift-JIS to EUC)\n"
                                   " Converted: " +
                                   sjisName +
                                   "    (Shift-JIS to EUC)\n"
                                   " Converted: " +
                                   utf8Name +
                                   " (Shift-JIS to EUC)\n"
                                   " Converted: sub dir/" +
                                   sjisName + "    (Shift-JIS to EUC)\n");
    for (const fs::path& path :
         {directory / "my file.txt", directory / sjisName, directory / utf8Name, directory / "sub dir" / sjisName}) {
        EXPECT_EQ(readBytes(path), eucText) << path;
    }
}

}  // namespace
}  // namespace xel::e2e
