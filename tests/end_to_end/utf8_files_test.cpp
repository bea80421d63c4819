// UTF-8 files seen from outside: how they are recognised before Kanji detection (also when the
// first block is all ASCII or a character is cut by a block's end), the verdicts and copies of a
// file already in UTF-8, conversion to and from UTF-8 checked against iconv and Node's
// TextDecoder, and a text that cannot be converted whole on every path a file can take: left as
// it was with its Skipped line, or, on standard output, written up to that character with error
// 107.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "end_to_end/xel_process.h"
#include "support/node_text_decoder.h"

namespace xel::e2e {
namespace {

constexpr std::size_t block = 32768;

const std::string eraa = "\xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc";  // エラー
const std::string nichi = "\xe6\x97\xa5";                         // 日
const std::string sjisKanji = "\x88\x9f";                         // 亜
const std::string eucKanji = "\xb0\xa1";
const std::string jisKanji = "\x1b$B0!\x1b(B";
const std::string emoji = "\xf0\x9f\x98\x80";  // 😀, which no legacy code holds
const std::string geta = "\x81\xac";           // 〓 in Shift-JIS
const std::string sentence =                   // 日本語の文章です。カナとｶﾅ 123
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87\xe7\xab\xa0\xe3\x81\xa7"
    "\xe3\x81\x99\xe3\x80\x82\xe3\x82\xab\xe3\x83\x8a\xe3\x81\xa8\xef\xbd\xb6\xef\xbe\x85 "
    "123\n";

std::string utf8Lines(std::size_t size) {
    std::string text;
    while (text.size() < size) text += sentence;
    return text;
}

std::string sjisOf(const std::string& utf8) { return iconvOf(utf8, "UTF-8", "CP932"); }

std::string asciiLines(std::size_t size) {
    std::string text;
    while (text.size() + 8 <= size) text += "INFO ok\n";
    text.append(size - text.size(), '.');
    return text;
}

TEST(Utf8Detection, WhatTheFirstChunkSays) {
    struct Case {
        const char* name;
        std::string content;
        std::string target;
        const char* reason;
    };
    const Case cases[] = {
        {"the ASCII-first log", asciiLines(40000) + eraa + "\n", "/W", "UTF-8 code already exists."},
        {"a byte order mark alone", "\xef\xbb\xbfplain\n", "/W", "UTF-8 code already exists."},
        {"a character cut by the first block's end", asciiLines(block - 2) + nichi + "\n", "/W",
         "UTF-8 code already exists."},
        {"JIS escapes first, UTF-8 in the next block", jisKanji + asciiLines(block) + nichi, "/W",
         "UTF-8 code already exists."},
        {"Shift-JIS after an ASCII block", asciiLines(40000) + sjisKanji + "\n", "/S",
         "Shift-JIS code already exists."},
        {"Shift-JIS right after UTF-8", nichi + sjisKanji + "\n", "/S", "Shift-JIS code already exists."},
        {"EUC", "x" + eucKanji + eucKanji + "\n", "/E", "EUC already exists."},
        {"JIS with no byte above 7Fh", jisKanji + "\n", "/J", "JIS code already exists."},
        {"ASCII", asciiLines(50000), "/W", "No KANJI code exists."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "u.log", c.content);
        const Outcome outcome = convertFiles(directory, {c.target, "u.log"});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, runStart + "   Skipped: u.log         " + c.reason + "\n");
        EXPECT_EQ(readBytes(directory / "u.log"), c.content);
    }
}

// Short texts whose multi-byte characters are all of two bytes and read as EUC as well as UTF-8:
// nothing tells which they are, and the option decides. Kana or kanji in UTF-8, or a byte that
// EUC cannot read, decide as before.
TEST(Utf8Detection, TwoByteTextThatReadsAsEucIsUnidentified) {
    const std::string names = "\xce\xb1\xce\xbf\n\xc2\xb0\n";  // EUC 留凌 and 属; UTF-8 αο and °
    const std::string copyright = "\xc2\xa9 2024\n";           // UTF-8 ©; EUC 息
    struct Case {
        const char* name;
        std::string content;
        const char* reason;
    };
    const Case cases[] = {
        {"EUC kanji of rows 34-63", names, "Cannot identify KANJI code."},
        {"UTF-8 copyright sign", copyright, "Cannot identify KANJI code."},
        {"UTF-8 with a kana", copyright + eraa, "UTF-8 code already exists."},
        {"UTF-8 whose second byte EUC cannot read", "\xc3\x84rger\n", "UTF-8 code already exists."},
        {"EUC with a kana pair", names + eucKanji + "\xa4\xa2\n", "EUC already exists."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "n.txt", c.content);
        const std::string target = std::string(c.reason).find("EUC already") == 0 ? "/E" : "/W";
        const Outcome outcome = convertFiles(directory, {target, "n.txt"});
        EXPECT_EQ(outcome.console, runStart + "   Skipped: n.txt         " + c.reason + "\n");
        EXPECT_EQ(readBytes(directory / "n.txt"), c.content);
    }

    ScratchDirectory directory;
    writeBytes(directory / "names.txt", names);
    Outcome outcome = convertFiles(directory, {"/O-", "/S", "names.txt"});
    EXPECT_EQ(outcome.console, runStart + "   Skipped: names.txt     Cannot identify KANJI code.\n");
    outcome = convertFiles(directory, {"/IE", "/W", "names.txt"});
    EXPECT_EQ(outcome.console, runStart + " Converted: names.txt     (EUC to UTF-8)\n");
    EXPECT_EQ(readBytes(directory / "names.txt"), iconvOf(names, "EUC-JP", "UTF-8"));

    writeBytes(directory / "c.txt", copyright);
    outcome = convertFiles(directory, {"/IW", "/E", "c.txt"});
    EXPECT_EQ(outcome.console, runStart + " Converted: c.txt         (UTF-8 to EUC)\n");
    EXPECT_EQ(readBytes(directory / "c.txt"), iconvOf(copyright, "UTF-8", "EUC-JP-MS"));
}

TEST(Utf8Detection, AForcedCodeSkipsTheTest) {
    ScratchDirectory directory;
    writeBytes(directory / "u.txt", nichi + "\n");
    const Outcome outcome = convertFiles(directory, {"/IS", "/S", "u.txt"});
    EXPECT_EQ(outcome.console, runStart + "   Skipped: u.txt         Nothing to do.\n");
}

// At a terminal each line is a piece (^D ends one early). A piece that ends inside a UTF-8
// character decides nothing: the next piece completes it, and the text is taken for UTF-8, not
// for the Shift-JIS that the cut bytes alone would look like.
TEST(Utf8Detection, TerminalPieceEndingInsideACharacter) {
    Invocation how;
    how.arguments = {"/W", "/I"};
    how.input = Input::terminal;
    how.inputData = "ab\xe6\x97\x04\xa5 " + eraa + "\n";
    how.output = Output::file;
    how.timeout = std::chrono::seconds(20);
    const Outcome outcome = runXel(how);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, "ab" + nichi + " " + eraa + "\n");
}

// A file already in UTF-8 is copied where any file already in the target code would be: to
// standard output, and for a newline conversion, every byte kept, a byte order mark included.
TEST(Utf8Files, AlreadyInUtf8IsCopiedToStandardOutputOrForNewlines) {
    const std::string text = "\xef\xbb\xbf" + nichi + "\r\n" + eraa + "\r\n";
    ScratchDirectory directory;
    writeBytes(directory / "u.txt", text);

    Invocation how;
    how.arguments = {"/W", "u.txt"};
    how.directory = directory.path();
    how.output = Output::file;
    Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, runStart + " Converted: u.txt         (UTF-8)\n");
    EXPECT_EQ(outcome.output, text);

    outcome = convertFiles(directory, {"/W", "/U", "u.txt"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, runStart + " Converted: u.txt         (UTF-8)\n");
    EXPECT_EQ(readBytes(directory / "u.txt"), "\xef\xbb\xbf" + nichi + "\n" + eraa + "\n");
}

TEST(Utf8Files, DirectoryOfMixedCodesToUtf8) {
    const std::string text = utf8Lines(2000);
    ScratchDirectory directory;
    writeBytes(directory / "a.sjis", sjisOf(text));
    writeBytes(directory / "b.euc", iconvOf(text, "UTF-8", "EUC-JP"));
    const std::string nihon = "\xe6\x97\xa5\xe6\x9c\xac\n";  // 日本, which JIS can hold
    writeBytes(directory / "c.jis", iconvOf(nihon, "UTF-8", "ISO-2022-JP"));
    writeBytes(directory / "d.utf8", text);
    writeBytes(directory / "e.txt", "plain\n");
    const Outcome outcome = convertFiles(directory, {"/W", "*"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, runStart +
                                   " Converted: a.sjis        (Shift-JIS to UTF-8)\n"
                                   " Converted: b.euc         (EUC to UTF-8)\n"
                                   " Converted: c.jis         (JIS to UTF-8)\n"
                                   "   Skipped: d.utf8        UTF-8 code already exists.\n"
                                   "   Skipped: e.txt         No KANJI code exists.\n");
    EXPECT_TRUE(readBytes(directory / "a.sjis") == text);
    EXPECT_TRUE(readBytes(directory / "b.euc") == text);
    EXPECT_EQ(readBytes(directory / "c.jis"), nihon);
    EXPECT_TRUE(readBytes(directory / "d.utf8") == text);
    EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
}

TEST(Utf8Files, Utf8FilesToShiftJis) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string sjis;
    };
    const Case cases[] = {
        {"text", utf8Lines(5000), sjisOf(utf8Lines(5000))},
        {"a byte order mark is left out", "\xef\xbb\xbf" + nichi + "\r\n", "\x93\xfa\r\n"},
        {"half-width katakana stay half-width", "\xef\xbd\xb6\xef\xbe\x85\n", "\xb6\xc5\n"},
        {"both wave dashes", "\xe3\x80\x9c\xef\xbd\x9e\n", "\x81\x60\x81\x60\n"},
        {"yen sign and overline", "\xc2\xa5\xe2\x80\xbe" + nichi, "\x5c\x7e\x93\xfa"},
        {"large, streamed", utf8Lines(capacity + 5000), sjisOf(utf8Lines(capacity + 5000))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "u.txt", c.utf8);
        const Outcome outcome = convertFiles(directory, {"/S", "u.txt"});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, runStart + " Converted: u.txt         (UTF-8 to Shift-JIS)\n");
        EXPECT_TRUE(readBytes(directory / "u.txt") == c.sjis) << readBytes(directory / "u.txt").size();
        EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
    }
}

// IBM extension characters (leads FA-FC) and the user-defined area (F0-F9) of Windows
// Shift-JIS go to EUC as bytes that an EUC decoder reads as the same characters (or, for the
// user-defined area, that come back), and return to Shift-JIS as characters CP932 reads alike.
TEST(Utf8Files, WindowsShiftJisThroughEucAndBack) {
    const std::string text = "\xe9\xab\x99\xe6\xa9\x8b \xef\xa8\x91\r\n";  // 髙橋 﨑
    const std::string windows = sjisOf(text);
    ASSERT_EQ(windows, "\xfb\xfc\x8b\xb4 \xfa\xb1\r\n");
    // 日 first, so that the EUC file is known as EUC before the escapes, which alone look like
    // Shift-JIS pairs.
    const std::string userDefined = "\x93\xfa\xf0\x40\xf9\xfc\r\n";
    ScratchDirectory directory;
    writeBytes(directory / "ibm.txt", windows);
    writeBytes(directory / "user.txt", userDefined);

    EXPECT_EQ(convertFiles(directory, {"/E", "ibm.txt", "user.txt"}).exitCode, 0);
    const std::string euc = readBytes(directory / "ibm.txt");
    const testing::NodeDecoding decoded =
        testing::decodeWithNode("euc-jp", {std::vector<std::uint8_t>(euc.begin(), euc.end())});
    if (decoded.whyNot.empty()) {
        EXPECT_EQ(std::string(decoded.texts[0].begin(), decoded.texts[0].end()), text)
            << "TextDecoder('euc-jp') of what xel wrote";
    }
    EXPECT_EQ(readBytes(directory / "user.txt"), "\xc6\xfc\x8f\xf0\x40\x8f\xf9\xfc\r\n");

    EXPECT_EQ(convertFiles(directory, {"/S", "ibm.txt", "user.txt"}).exitCode, 0);
    EXPECT_EQ(iconvOf(readBytes(directory / "ibm.txt"), "CP932", "UTF-8"), text);
    EXPECT_EQ(readBytes(directory / "user.txt"), userDefined);
    if (!decoded.whyNot.empty()) GTEST_SKIP() << "the EUC bytes were not decoded: " << decoded.whyNot;
}

// JIS X 0201 katakana after ESC ( I, as iconv's ISO-2022-JP-3 writes them: beside kanji, and
// alone with the code given (the escape alone does not mark a text as JIS).
TEST(Utf8Files, HalfWidthKatakanaAfterEscapeParenI) {
    const std::string kanaOnly = iconvOf("\xef\xbd\xb6\xef\xbe\x85\n", "UTF-8", "ISO-2022-JP-3");
    ASSERT_EQ(kanaOnly, "\x1b(I6E\x1b(B\n");
    const std::string withKanji = iconvOf(nichi + "\xef\xbd\xb6\n", "UTF-8", "ISO-2022-JP-3");
    ASSERT_EQ(withKanji, "\x1b$BF|\x1b(I6\x1b(B\n");
    struct Case {
        std::vector<std::string> options;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {{"/IJ", "/S"}, kanaOnly, "\xb6\xc5\n"},
        {{"/IJ", "/E"}, kanaOnly, "\x8e\xb6\x8e\xc5\n"},
        {{"/IJ", "/W"}, kanaOnly, "\xef\xbd\xb6\xef\xbe\x85\n"},
        {{"/S"}, withKanji, "\x93\xfa\xb6\n"},
        {{"/W"}, withKanji, nichi + "\xef\xbd\xb6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.back() + " " + std::to_string(c.options.size()));
        Invocation how;
        how.arguments = c.options;
        how.input = Input::pipe;
        how.inputData = c.input;
        how.output = Output::file;
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.output, c.expected);
    }
}

// A text that cannot be converted whole, on every path a file converted on disk can take: the
// file keeps every byte, no temporary file remains, and the run goes on with the next file.
TEST(Unconvertible, FileOnDiskIsLeftAsItWas) {
    const std::string withEmoji = utf8Lines(3000) + emoji + "\n" + utf8Lines(100);
    const std::string largeWithEmoji = utf8Lines(capacity + 70000) + emoji + "\n";
    // Shift-JIS 85 40 is a pair without a character; UTF-8 output outgrows the Shift-JIS input
    // long before it, so the file has switched to the temporary file by then.
    const std::string sjisGrowing = sjisOf(utf8Lines(capacity / 2)) + "\x85\x40\r\n";
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> options;
        std::string next;  // the line of the file after it
    };
    const Case cases[] = {
        {"rewrite in place", withEmoji, {"/S"}, "   Skipped: good.txt      Shift-JIS code already exists."},
        {"through the temporary file", withEmoji, {"/E", "/T"}, " Converted: good.txt      (Shift-JIS to EUC)"},
        {"streaming, larger than memory", largeWithEmoji, {"/J"}, " Converted: good.txt      (Shift-JIS to JIS)"},
        {"output that outgrows its input", sjisGrowing, {"/W"}, " Converted: good.txt      (Shift-JIS to UTF-8)"},
        {"invalid UTF-8 after the deciding block",
         utf8Lines(2 * block) + "\xff\n",
         {"/E"},
         " Converted: good.txt      (Shift-JIS to EUC)"},
        // The Shift-JIS file after it is no UTF-8 either.
        {"invalid UTF-8 with a forced input code",
         nichi + "\xc0\xaf\n",
         {"/IW", "/J"},
         "   Skipped: good.txt      Cannot convert every character."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "bad.txt", c.content);
        writeBytes(directory / "good.txt", sjisOf(sentence));
        const ino_t before = inodeOf(directory / "bad.txt");
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"bad.txt", "good.txt"});
        const Outcome outcome = convertFiles(directory, arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console,
                  runStart + "   Skipped: bad.txt       Cannot convert every character.\n" + c.next + "\n");
        EXPECT_TRUE(readBytes(directory / "bad.txt") == c.content) << "the file was changed";
        EXPECT_EQ(inodeOf(directory / "bad.txt"), before);
        EXPECT_FALSE(fs::exists(directory / "XEL.$$$"));
    }
}

// The same file without its bad pair takes the temporary file: the path above is the one tested.
TEST(Unconvertible, OutgrowingOutputReallySwitchesToTheTemporaryFile) {
    ScratchDirectory directory;
    const std::string text = utf8Lines(capacity / 2);
    writeBytes(directory / "grows.txt", sjisOf(text));
    const ino_t before = inodeOf(directory / "grows.txt");
    EXPECT_EQ(convertFiles(directory, {"/W", "grows.txt"}).exitCode, 0);
    EXPECT_TRUE(readBytes(directory / "grows.txt") == text);
    EXPECT_NE(inodeOf(directory / "grows.txt"), before);
}

TEST(Unconvertible, SkippedLineInEachDisplayMode) {
    const std::string converting = "Converting: e.txt         (UTF-8 to Shift-JIS)";
    const std::string skipped = "   Skipped: e.txt         Cannot convert every character.\n";
    const std::pair<const char*, std::string> modes[] = {
        {"/D1", converting + "\r" + skipped},
        {"/D2", converting + "\n" + skipped},
        {"/D3", skipped},
    };
    for (const auto& [mode, lines] : modes) {
        SCOPED_TRACE(mode);
        ScratchDirectory directory;
        writeBytes(directory / "e.txt", emoji);
        const Outcome outcome = convertFiles(directory, {mode, "/S", "e.txt"});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.console, runStart + lines);
    }
}

TEST(Unconvertible, ReplacedWithR) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> options;
        std::string expected;
    };
    const Case cases[] = {
        {"emoji to Shift-JIS", nichi + emoji + "\n", {"/S"}, "\x93\xfa" + geta + "\n"},
        {"emoji to EUC", emoji, {"/E"}, "\xa2\xae"},
        {"emoji to JIS", emoji + "\n", {"/J"}, "\x1b$B\x22\x2e\x1b(J\n"},
        {"invalid UTF-8", nichi + "\xff\n", {"/IW", "/S"}, "\x93\xfa" + geta + "\n"},
        {"a Shift-JIS pair without a character", "\x88\x9f\x85\x40\n", {"/W"}, "\xe4\xba\x9c\xef\xbf\xbd@\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "r.txt", c.content);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"/R", "r.txt"});
        const Outcome outcome = convertFiles(directory, arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(readBytes(directory / "r.txt"), c.expected);
    }
}

// To standard output, what comes before the character is written and the run ends with 107:
// from a named file, standard input from a file, a pipe, and a terminal piece by piece.
TEST(Unconvertible, StandardOutputGetsTheTextBeforeItAndError107) {
    const std::string before = utf8Lines(40000);
    const std::string text = before + nichi + emoji + "\n" + sentence;
    const std::string written = sjisOf(before + nichi);
    struct Case {
        const char* name;
        Input input;
        std::vector<std::string> arguments;
        std::string console;
    };
    const Case cases[] = {
        {"named file", Input::devNull, {"/S", "e.txt"}, runStart + "\nError: Character cannot be converted.\n"},
        {"standard input from a file", Input::file, {"/S"}, "Error: Character cannot be converted.\n"},
        {"standard input from a pipe", Input::pipe, {"/S"}, "Error: Character cannot be converted.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "e.txt", text);
        Invocation how;
        how.arguments = c.arguments;
        how.directory = directory.path();
        how.input = c.input;
        how.inputFile = directory / "e.txt";
        how.inputData = text;
        how.output = Output::file;
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 107);
        EXPECT_EQ(outcome.console, c.console);
        EXPECT_TRUE(outcome.output == written) << outcome.output.size() << " bytes written";
        EXPECT_TRUE(readBytes(directory / "e.txt") == text);
    }

    // UTF-8 output outgrows its Shift-JIS input and streams to standard output before the pair
    // without a character.
    {
        ScratchDirectory directory;
        const std::string growing = utf8Lines(capacity / 2);
        writeBytes(directory / "g.txt", sjisOf(growing) + "\x85\x40\r\n");
        Invocation how;
        how.arguments = {"/W", "/O", "g.txt"};
        how.directory = directory.path();
        how.output = Output::file;
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 107);
        EXPECT_TRUE(outcome.output == growing) << outcome.output.size() << " bytes written";
    }

    Invocation how;
    how.arguments = {"/S", "/I"};
    how.input = Input::terminal;
    how.inputData = sentence + "\xe3\x81\x82" + emoji + "\n" + sentence;
    how.output = Output::file;
    how.timeout = std::chrono::seconds(20);
    const Outcome outcome = runXel(how);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 107);
    EXPECT_EQ(outcome.console, "Error: Character cannot be converted.\n");
    EXPECT_EQ(outcome.output, sjisOf(sentence + "\xe3\x81\x82"));
}

}  // namespace
}  // namespace xel::e2e
