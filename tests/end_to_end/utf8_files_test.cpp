// UTF-8 files seen from outside: how they are recognised before Kanji detection (also when the
// first block is all ASCII or a character is cut by a block's end), and the verdicts and copies
// of a file already in UTF-8.
#include <gtest/gtest.h>

#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

constexpr std::size_t block = 32768;

const std::string eraa = "\xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc";  // エラー
const std::string nichi = "\xe6\x97\xa5";                          // 日
const std::string sjisKanji = "\x88\x9f";                          // 亜
const std::string eucKanji = "\xb0\xa1";
const std::string jisKanji = "\x1b$B0!\x1b(B";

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
        {"Shift-JIS right after UTF-8", nichi + sjisKanji + "\n", "/S",
         "Shift-JIS code already exists."},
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

TEST(Utf8Detection, AForcedCodeSkipsTheTest) {
    ScratchDirectory directory;
    writeBytes(directory / "u.txt", nichi + "\n");
    const Outcome outcome = convertFiles(directory, {"/IS", "/S", "u.txt"});
    EXPECT_EQ(outcome.console, runStart + "   Skipped: u.txt         Nothing to do.\n");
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

}  // namespace
}  // namespace xel::e2e
