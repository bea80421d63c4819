// UTF-16 files seen from outside: recognised by their byte order mark (a binary file that begins
// FF FE is not), converted to and from every code and back to the same bytes, checked against
// iconv, uconv, Python's utf_16 codec and Node's TextDecoder; what cannot be converted; newline
// conversion and /Z on units; standard input cut inside a unit; the dry run over a folder of every
// code; and files shaped as Windows writes them (a .reg export, an Excel "Unicode text" export, a
// PowerShell 5 transcript), made here from their text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "end_to_end/xel_process.h"
#include "support/node_text_decoder.h"

namespace xel::e2e {
namespace {

const std::string markLe = "\xff\xfe";
const std::string markBe = "\xfe\xff";
const std::string markUtf8 = "\xef\xbb\xbf";
const std::string sentence =  // 日本語の文章です。カナとｶﾅ 123
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87\xe7\xab\xa0\xe3\x81\xa7"
    "\xe3\x81\x99\xe3\x80\x82\xe3\x82\xab\xe3\x83\x8a\xe3\x81\xa8\xef\xbd\xb6\xef\xbe\x85 "
    "123\r\n";

std::string le(const std::string& utf8) { return markLe + iconvOf(utf8, "UTF-8", "UTF-16LE"); }
std::string be(const std::string& utf8) { return markBe + iconvOf(utf8, "UTF-8", "UTF-16BE"); }

bool has(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// What a shell command makes of the bytes on its standard input.
std::string filtered(std::string_view bytes, const std::string& command) {
    ScratchDirectory scratch;
    writeBytes(scratch / "in", bytes);
    const std::string line = command + " < '" + (scratch / "in").string() + "' > '" + (scratch / "out").string() + "'";
    if (std::system(line.c_str()) != 0) return "failed: " + command;
    return readBytes(scratch / "out");
}

std::string convertedToStdout(const std::string& bytes, std::vector<std::string> options) {
    ScratchDirectory directory;
    writeBytes(directory / "in.txt", bytes);
    Invocation how;
    how.directory = directory.path();
    how.arguments = std::move(options);
    how.arguments.insert(how.arguments.end(), {"/O", "in.txt"});
    how.output = Output::file;
    const Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
    return outcome.output;
}

std::vector<fs::path> dictionaries() {
    std::vector<fs::path> found;
    for (const char* name : {"/usr/share/skk/SKK-JISYO.L", "/usr/share/mecab/dic/ipadic/Noun.csv",
                             "/usr/share/mecab/dic/ipadic/Verb.csv"}) {
        if (fs::is_regular_file(name)) found.push_back(name);
    }
    return found;
}

// The dictionaries as UTF-16 with a mark (by iconv, in the JIS forms of the six characters that
// glibc decodes EUC to), converted in place to each code and back with /JF: the original bytes.
// On the way, EUC is the dictionary itself, UTF-8 what iconv makes of the UTF-16.
TEST(Utf16Files, DictionariesToEachCodeAndBack) {
    const std::vector<fs::path> found = dictionaries();
    if (found.empty()) GTEST_SKIP() << "no dictionaries installed (apt-get install mecab-ipadic skkdic)";
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "UTF-16LE" : "UTF-16BE");
        const std::string back = little ? "/W16" : "/W16B";
        for (const char* target : {"/S", "/E", "/J", "/W", "/WB", little ? "/W16B" : "/W16"}) {
            SCOPED_TRACE(target);
            ScratchDirectory directory;
            std::vector<std::string> names;
            std::map<std::string, std::string> originals;
            for (const fs::path& dictionary : found) {
                const std::string euc = readBytes(dictionary);
                const std::string name = dictionary.filename().string();
                originals[name] =
                    little ? markLe + iconvOf(euc, "EUC-JP", "UTF-16LE") : markBe + iconvOf(euc, "EUC-JP", "UTF-16BE");
                writeBytes(directory / name, originals[name]);
                names.push_back(name);
            }
            Invocation how;
            how.directory = directory.path();
            how.arguments = {target, "/D3"};
            how.arguments.insert(how.arguments.end(), names.begin(), names.end());
            Outcome outcome = runXel(how);
            ASSERT_EQ(outcome.exitCode, 0) << outcome.console;
            EXPECT_EQ(outcome.console.find("Skipped"), std::string::npos) << outcome.console;
            for (const fs::path& dictionary : found) {
                const std::string name = dictionary.filename().string();
                const std::string converted = readBytes(directory / name);
                if (std::string(target) == "/E") {
                    EXPECT_TRUE(converted == readBytes(dictionary)) << name;
                }
                if (std::string(target) == "/W") {
                    EXPECT_TRUE(converted == iconvOf(originals[name], "UTF-16", "UTF-8")) << name;
                }
                if (std::string(target) == "/WB") {
                    EXPECT_EQ(converted.substr(0, 3), markUtf8);
                }
            }
            how.arguments[0] = back;
            how.arguments.insert(how.arguments.begin() + 1, "/JF");
            outcome = runXel(how);
            ASSERT_EQ(outcome.exitCode, 0) << outcome.console;
            for (const auto& [name, original] : originals) {
                EXPECT_TRUE(readBytes(directory / name) == original) << name;
            }
        }
    }
}

// Decoding agrees with the peers byte for byte: iconv -f UTF-16, uconv -f UTF-16LE (given the
// text after its mark, which uconv would keep), Python's utf_16 and Node's TextDecoder into
// UTF-8; and encoding with iconv and Python (mark first, in the byte order asked for). From EUC
// with /JF, XEL writes what iconv writes.
TEST(Utf16Files, AgreesWithThePeersOnTheDictionaries) {
    const std::vector<fs::path> found = dictionaries();
    if (found.empty()) GTEST_SKIP() << "no dictionaries installed";
    const std::string euc = readBytes(found[0]);
    const std::string utf8 = iconvOf(euc, "EUC-JP", "UTF-8");
    const std::string utf16 = markLe + iconvOf(euc, "EUC-JP", "UTF-16LE");
    const std::string decoded = convertedToStdout(utf16, {"/W"});
    EXPECT_TRUE(decoded == utf8);
    EXPECT_TRUE(decoded == iconvOf(utf16, "UTF-16", "UTF-8"));
    EXPECT_TRUE(convertedToStdout(utf16, {"/W16B"}) == markBe + iconvOf(euc, "EUC-JP", "UTF-16BE"));
    EXPECT_TRUE(convertedToStdout(utf8, {"/W16"}) == utf16);
    EXPECT_TRUE(convertedToStdout(euc, {"/W16", "/JF"}) == utf16);
    if (has("python3")) {
        const std::string script = "python3 -c \"import sys; sys.stdout.buffer.write(sys.stdin.buffer.read()";
        EXPECT_TRUE(decoded == filtered(utf16, script + ".decode('utf_16').encode('utf-8'))\""));
        EXPECT_TRUE(convertedToStdout(utf8, {"/W16"}) ==
                    filtered(utf8, script + ".decode('utf-8').encode('utf_16_le'))\"").insert(0, markLe));
    }
    if (has("uconv")) {
        EXPECT_TRUE(decoded == filtered(utf16.substr(2), "uconv -f UTF-16LE -t UTF-8"));
    }
    const testing::NodeDecoding node =
        testing::decodeWithNode("utf-16le", {std::vector<std::uint8_t>(utf16.begin(), utf16.end())});
    if (node.whyNot.empty()) {
        ASSERT_EQ(node.texts.size(), 1u);
        EXPECT_TRUE(decoded == std::string(node.texts[0].begin(), node.texts[0].end()));
    } else {
        std::cerr << "skipped Node's TextDecoder: " << node.whyNot << "\n";
    }
}

// The verdicts of UTF-16 files, each in place.
TEST(Utf16Files, WhatEachFileGets) {
    const std::string emoji = "\xf0\x9f\x98\x80";  // 😀, which Shift-JIS lacks
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> options;
        const char* line;   // the end of the status line
        std::string after;  // the file afterwards; empty: as it was
    };
    const std::string binary = std::string("\xff\xfe\x00\x00\x01\x02\x03\x04\x05\x06 data", 15);
    const std::string utf32 = std::string(
        "\xff\xfe\x00\x00"
        "A\x00\x00\x00"
        "B\x00\x00\x00",
        12);
    const std::string noMark = iconvOf(sentence, "UTF-8", "UTF-16LE");
    // Text for its first block, then a unit that no text holds; and a pair across the end of the
    // first block (the mark and 16382 units before it).
    const std::string laterBinary = le(std::string(40000, 'a')) + std::string("\x01\x00", 2) + le("a").substr(2);
    const std::string pairAcross = le(std::string(16382, 'a') + emoji + "b\n");
    std::string asciiLines;
    while (asciiLines.size() < capacity + 100000) asciiLines += "a line of plain text\n";
    const Case cases[] = {
        {"to Shift-JIS", le(sentence), {"/S"}, "(UTF-16LE to Shift-JIS)", iconvOf(sentence, "UTF-8", "CP932")},
        {"big-endian to UTF-8", be(sentence), {"/W"}, "(UTF-16BE to UTF-8)", sentence},
        {"through the temporary file",
         be(sentence),
         {"/T", "/P", "/E"},
         "(UTF-16BE to EUC)",
         iconvOf(sentence, "UTF-8", "EUC-JP")},
        {"from JIS",
         iconvOf(sentence.substr(0, 27), "UTF-8", "ISO-2022-JP"),
         {"/W16B"},
         "(JIS to UTF-16BE)",
         be(sentence.substr(0, 27))},
        {"already UTF-16LE", le(sentence), {"/W16"}, "UTF-16LE code already exists.", ""},
        {"already UTF-16BE", be(sentence), {"/W16B"}, "UTF-16BE code already exists.", ""},
        {"the other byte order", le(sentence), {"/W16B"}, "(UTF-16LE to UTF-16BE)", be(sentence)},
        {"a character Shift-JIS lacks", le(sentence + emoji), {"/S"}, "Cannot convert every character.", ""},
        {"the same with /R",
         le(sentence + emoji),
         {"/S", "/R"},
         "(UTF-16LE to Shift-JIS)",
         iconvOf(sentence, "UTF-8", "CP932") + "\x81\xac"},
        {"an unpaired surrogate", le(sentence) + "\x3d\xd8", {"/W"}, "Cannot convert every character.", ""},
        {"a binary file that begins FF FE", binary, {"/W"}, "May be binary file.", ""},
        {"binary after the first block", laterBinary, {"/W"}, "May be binary file.", ""},
        {"a pair across the first block's end",
         pairAcross,
         {"/W"},
         "(UTF-16LE to UTF-8)",
         std::string(16382, 'a') + emoji + "b\n"},
        {"UTF-32", utf32, {"/W"}, "May be binary file.", ""},
        {"no mark", noMark, {"/W"}, "May be binary file.", ""},
        {"no mark under /IW16", noMark, {"/IW16", "/W"}, "(UTF-16LE to UTF-8)", sentence},
        {"no mark under /IW16 to UTF-16LE", noMark, {"/IW16", "/W16"}, "(UTF-16LE)", le(sentence)},
        {"a mark under /IW16 gives the order", be(sentence), {"/IW16", "/W"}, "(UTF-16BE to UTF-8)", sentence},
        {"a NUL unit",
         le("a") + std::string("\x00\x00", 2) + iconvOf("b\n", "UTF-8", "UTF-16LE"),
         {"/W"},
         "May be binary file.",
         ""},
        {"ASCII to UTF-16", "plain\n", {"/W16"}, "(Ascii)", le("plain\n")},
        // The code search reads it to its end, and the conversion starts from its start again.
        {"ASCII larger than memory to UTF-16", asciiLines, {"/W16"}, "(Ascii)", le(asciiLines)},
        {"ASCII under /WB", "plain\n", {"/WB"}, "No KANJI code exists.", ""},
        {"UTF-8 with a mark under /WB", markUtf8 + sentence, {"/WB"}, "UTF-8 code already exists.", ""},
        {"UTF-8 without one under /WB", sentence, {"/WB"}, "(UTF-8)", markUtf8 + sentence},
        {"/W after /WB writes no mark", le(sentence), {"/WB", "/W"}, "(UTF-16LE to UTF-8)", sentence},
        {"/WB after /S writes one", le(sentence), {"/S", "/WB"}, "(UTF-16LE to UTF-8)", markUtf8 + sentence},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "f.txt", c.content);
        std::vector<std::string> arguments = c.options;
        arguments.push_back("f.txt");
        const Outcome outcome = convertFiles(directory, arguments);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
        EXPECT_NE(outcome.console.find(std::string(c.line) + "\n"), std::string::npos) << outcome.console;
        EXPECT_TRUE(readBytes(directory / "f.txt") == (c.after.empty() ? c.content : c.after)) << c.name;
    }
}

// Newlines and ^Z are units, in either byte order; a file whose newlines are already those asked
// for is left alone.
TEST(Utf16Files, NewlinesAndCtrlZOnUnits) {
    const std::string crLf = "a\r\nb\r\n";
    const std::string lf = "a\nb\n";
    struct Case {
        const char* name;
        bool little;
        std::string text;
        std::vector<std::string> options;
        std::string after;  // empty: as it was
    };
    const Case cases[] = {
        {"CR LF to LF", true, crLf, {"/W16", "/U"}, lf},
        {"LF to CR LF", false, lf, {"/W16B", "/M"}, crLf},
        {"LF to CR", true, lf, {"/W16", "/MA"}, "a\rb\r"},
        {"already LF", true, lf, {"/W16", "/U"}, ""},
        {"/Z", true, lf + "\x1a", {"/W16", "/Z", "/L", "/U"}, lf},
        {"/Z big-endian", false, crLf + "\x1a", {"/W16B", "/Z", "/U"}, lf},
        {"to UTF-8 with CR LF", true, lf, {"/W", "/M"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        const std::string content = c.little ? le(c.text) : be(c.text);
        writeBytes(directory / "n.txt", content);
        std::vector<std::string> arguments = c.options;
        arguments.push_back("n.txt");
        const Outcome outcome = convertFiles(directory, arguments);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
        std::string expected = c.after.empty() ? content : (c.little ? le(c.after) : be(c.after));
        if (std::string(c.name) == "to UTF-8 with CR LF") expected = crLf;
        EXPECT_TRUE(readBytes(directory / "n.txt") == expected) << outcome.console;
    }
}

// Standard input: a pipe, large enough to be read in many pieces, and a terminal, whose reads end
// after the byte 0A of each LF, cutting its unit in two.
TEST(Utf16Files, StandardInputWithUnitsCutByItsReads) {
    std::string text;
    while (text.size() < 300000) text += sentence;
    Invocation how;
    how.arguments = {"/W", "/I"};
    how.input = Input::pipe;
    how.inputData = le(text);
    how.output = Output::file;
    Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
    EXPECT_TRUE(outcome.output == text);

    how.arguments = {"/S", "/I"};
    how.inputData = be(text);
    outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
    EXPECT_TRUE(outcome.output == iconvOf(text, "UTF-8", "CP932"));

    // 亜あ日A and LF, three times: bytes that a terminal passes on as they are.
    const std::string typed =
        "\xe4\xba\x9c\xe3\x81\x82\xe6\x97\xa5"
        "A\n";
    how.arguments = {"/W", "/I"};
    how.input = Input::terminal;
    how.inputData = le(typed + typed + typed);
    how.timeout = std::chrono::seconds(20);
    outcome = runXel(how);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
    EXPECT_EQ(outcome.output, typed + typed + typed);
}

// /G over a folder of every code: each file's code, its first newline, and the real run's verdict.
TEST(Utf16Files, DryRunOverAFolderOfEveryCode) {
    const std::map<std::string, std::string> files = {
        {"sjis.txt", "\x88\x9f\r\n"},
        {"euc.txt", "\xb0\xa1\n"},
        {"jis.txt", "\x1b$B0!\x1b(B\n"},
        {"utf8.txt", sentence},
        {"utf8mark.txt", markUtf8 + sentence},
        {"utf16le.txt", le(sentence)},
        {"utf16be.txt", be("a\n" + sentence)},
        {"ascii.txt", "plain\n"},
        {"binary.dat", std::string("\xff\xfe\x00\x00\x01\x02\x03\x04\n", 9)},
    };
    const std::map<std::string, std::string> expected = {
        {"sjis.txt", "Shift-JIS\tCR LF\tconvert"},
        {"euc.txt", "EUC\tLF\tconvert"},
        {"jis.txt", "JIS\tLF\tconvert"},
        {"utf8.txt", "UTF-8\tCR LF\tconvert"},
        {"utf8mark.txt", "UTF-8\tCR LF\tUTF-8 code already exists."},
        {"utf16le.txt", "UTF-16LE\tCR LF\tconvert"},
        {"utf16be.txt", "UTF-16BE\tLF\tconvert"},
        {"ascii.txt", "Ascii\tLF\tNo KANJI code exists."},
        {"binary.dat", "Binary\tLF\tMay be binary file."},
    };
    ScratchDirectory directory;
    for (const auto& [name, bytes] : files) writeBytes(directory / name, bytes);
    Invocation how;
    how.directory = directory.path();
    how.arguments = {"/G", "/WB"};
    for (const auto& [name, bytes] : files) how.arguments.push_back(name);
    how.output = Output::file;
    const Outcome dry = runXel(how);
    ASSERT_EQ(dry.exitCode, 0) << dry.console;
    std::string report;
    for (const auto& [name, fields] : expected) report += name + "\t" + fields + "\n";
    std::string sorted = dry.output;
    {
        std::vector<std::string> lines;
        for (std::size_t at = 0, end; (end = sorted.find('\n', at)) != std::string::npos; at = end + 1) {
            lines.push_back(sorted.substr(at, end - at + 1));
        }
        std::sort(lines.begin(), lines.end());
        sorted.clear();
        for (const std::string& line : lines) sorted += line;
    }
    EXPECT_EQ(sorted, report);
    for (const auto& [name, bytes] : files) EXPECT_TRUE(readBytes(directory / name) == bytes) << name;

    // The real run: what the dry run said would convert is converted, the rest left alone.
    how.arguments.erase(how.arguments.begin());
    how.output = Output::devNull;
    const Outcome real = runXel(how);
    ASSERT_EQ(real.exitCode, 0) << real.console;
    for (const auto& [name, fields] : expected) {
        const bool converts = fields.ends_with("convert");
        EXPECT_EQ(readBytes(directory / name) != files.at(name), converts) << name;
        if (converts) {
            EXPECT_EQ(readBytes(directory / name).substr(0, 3), markUtf8) << name;
        }
    }
}

// Files shaped as Windows writes them: UTF-16LE with a mark and CR LF. Each converts to UTF-8
// and back to the same bytes, and the peers read XEL's UTF-8 as the same text.
TEST(Utf16Files, FilesAsWindowsWritesThem) {
    const std::string reg =  // regedit's export
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e]\r\n"
        "\"\xe5\x90\x8d\xe5\x89\x8d\"=\"\xe5\xb1\xb1\xe7\x94\xb0\xe3\x80\x80\xe5\xa4\xaa\xe9\x83\x8e\"\r\n"
        "\"Path\"=\"C:\\\\Users\\\\\xe5\xb1\xb1\xe7\x94\xb0\"\r\n\r\n";
    const std::string excel =  // "Unicode text": tab-separated, quoted where a cell holds a tab or a newline
        "\xe5\x93\x81\xe7\x95\xaa\t\xe5\x93\x81\xe5\x90\x8d\t\xe4\xbe\xa1\xe6\xa0\xbc\r\n"
        "A-"
        "001\t\xe3\x82\xb3\xe3\x83\xbc\xe3\x83\x92\xe3\x83\xbc\xe8\xb1\x86\xef\xbc\x88\xef\xbc\x91\xef\xbd\x8b\xef\xbd"
        "\x87\xef\xbc\x89\t1,200\r\n"
        "A-002\t\"\xe7\xb4\x85\xe8\x8c\xb6\n\xe7\xbc\xb6"
        "\"\t\xef\xbf\xa5"
        "800\r\n";
    const std::string transcript =  // PowerShell 5's `>`
        "**********************\r\nWindows PowerShell transcript start\r\n**********************\r\n"
        "PS C:\\Users\\\xe5\xb1\xb1\xe7\x94\xb0> Get-ChildItem\r\n\r\n"
        "    \xe3\x83\x87\xe3\x82\xa3\xe3\x83\xac\xe3\x82\xaf\xe3\x83\x88\xe3\x83\xaa: "
        "C:\\Users\\\xe5\xb1\xb1\xe7\x94\xb0\r\n"
        "Mode                 LastWriteTime         Length Name\r\n"
        "-a----        2026/01/05     10:00           1024 \xe5\xa0\xb1\xe5\x91\x8a\xe6\x9b\xb8.docx\r\n";
    for (const auto& [name, text] : {std::pair{"export.reg", reg}, {"items.txt", excel}, {"session.txt", transcript}}) {
        SCOPED_TRACE(name);
        ScratchDirectory directory;
        writeBytes(directory / name, le(text));
        Outcome outcome = convertFiles(directory, {"/W", name});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
        EXPECT_TRUE(readBytes(directory / name) == text);
        EXPECT_TRUE(readBytes(directory / name) == iconvOf(le(text), "UTF-16", "UTF-8"));
        outcome = convertFiles(directory, {"/W16", name});
        EXPECT_TRUE(readBytes(directory / name) == le(text));
        outcome = convertFiles(directory, {"/S", name});
        EXPECT_TRUE(readBytes(directory / name) == iconvOf(text, "UTF-8", "CP932"));
    }
}

}  // namespace
}  // namespace xel::e2e
