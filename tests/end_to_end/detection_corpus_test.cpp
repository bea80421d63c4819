// Detection on a labelled corpus of real text (tests/corpus/make_detection_corpus.py: the SKK and
// mecab dictionaries and the manual pages of this machine, in every code, at five lengths, laid
// out as dictionary lines, CSV, C code, logs, mail and prose, beside slices of binary files):
// the dry run names no wrong code for any file, and every text that the rules as they landed
// decided by a decisive sequence keeps that verdict. bench/detection_table.py prints the table
// beside nkf and uchardet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "end_to_end/xel_process.h"
#include "properties/reference_detection.h"

namespace xel::e2e {
namespace {

struct Labelled {
    std::string name;
    std::string code;  // sjis, euc, jis, utf8, binary
    std::string length;
};

std::vector<Labelled> readLabels(const fs::path& file) {
    std::vector<Labelled> labels;
    std::istringstream lines(readBytes(file));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        Labelled l;
        std::getline(fields, l.name, '\t');
        std::getline(fields, l.code, '\t');
        std::getline(fields, l.length, '\t');
        labels.push_back(l);
    }
    return labels;
}

const std::map<std::string, std::string> codeOfName = {
    {"Shift-JIS", "sjis"}, {"EUC", "euc"}, {"JIS", "jis"}, {"UTF-8", "utf8"}, {"Binary", "binary"},
};

// The verdict that the rules as they landed gave by a decisive sequence ("" when none): UTF-8
// with a character that EUC cannot read as one of its pairs (the whole file valid, as every text
// of the corpus is throughout or not at all), else a decisive sequence of Kanji detection within
// the file's blocks.
std::string landedDecisiveCode(const std::string& bytes) {
    std::size_t i = 0;
    bool valid = true;
    bool utf8Only = false;
    bool multiByte = false;
    while (valid && i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xC2 && lead <= 0xDF ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || i + length > bytes.size()) {
            valid = false;
            break;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) valid = false;
        }
        if (length > 1) multiByte = true;
        if (length > 2 || (length == 2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA1)) utf8Only = true;
        i += length;
    }
    if (valid && multiByte) return utf8Only ? "utf8" : "";
    reference::landed::Carry carry;
    for (std::size_t start = 0; start < bytes.size(); start += 32768) {
        const std::size_t count = std::min<std::size_t>(32768, bytes.size() - start);
        bool decisive = false;
        const std::uint8_t result = reference::landed::detect(
            carry, reinterpret_cast<const std::uint8_t*>(bytes.data()) + start, count, false, decisive);
        if (result != 0) {
            if (!decisive) return "";
            return result == 1 ? "sjis" : result == 2 ? "euc" : "jis";
        }
    }
    return "";
}

TEST(DetectionCorpus, NoWrongCodeAndDecisiveVerdictsKept) {
    if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "python3 is not installed";
    ScratchDirectory directory;
    const std::string command = std::string("python3 ") + XEL_SOURCE_DIR + "/tests/corpus/make_detection_corpus.py " +
                                directory.path().string();
    const int made = std::system(command.c_str());
    if (WIFEXITED(made) && WEXITSTATUS(made) == 77) {
        GTEST_SKIP() << "the Japanese dictionaries are not installed (apt-get install mecab-ipadic skkdic)";
    }
    ASSERT_EQ(made, 0) << command;
    const std::vector<Labelled> labels = readLabels(directory / "labels.tsv");
    ASSERT_GT(labels.size(), 1000u);

    std::map<std::string, std::string> verdicts;
    for (std::size_t first = 0; first < labels.size(); first += 300) {
        Invocation how;
        how.directory = directory.path();
        how.output = Output::file;
        how.arguments = {"/G", "/QQ", "/W"};
        for (std::size_t k = first; k < std::min(labels.size(), first + 300); ++k)
            how.arguments.push_back(labels[k].name);
        const Outcome outcome = runXel(how);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.console;
        std::istringstream lines(outcome.output);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t tab = line.find('\t');
            verdicts[line.substr(0, tab)] = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
        }
    }

    std::map<std::string, int> unidentified;
    int kept = 0;
    for (const Labelled& l : labels) {
        ASSERT_TRUE(verdicts.count(l.name)) << l.name;
        const auto known = codeOfName.find(verdicts[l.name]);
        if (known == codeOfName.end()) {
            ++unidentified[l.length];
        } else {
            EXPECT_EQ(known->second, l.code) << l.name << " (" << l.length << ") was taken for " << verdicts[l.name];
        }
        if (l.code == "binary") continue;
        if (const std::string landed = landedDecisiveCode(readBytes(directory / l.name)); !landed.empty()) {
            ++kept;
            EXPECT_EQ(known == codeOfName.end() ? verdicts[l.name] : known->second, landed)
                << l.name << ": a decisive verdict changed";
        }
    }
    EXPECT_GT(kept, 1000);
    for (const auto& [length, count] : unidentified) std::printf("unidentified at %s: %d\n", length.c_str(), count);
}

// Texts that only one code can mean, which the rules as they landed named wrong or left open,
// and what /G names them now; with the converted text where the code's reading matters.
TEST(DetectionCorpus, TextsThatOnlyOneCodeCanMean) {
    struct Case {
        const char* name;
        std::string content;
        const char* code;
    };
    const Case cases[] = {
        {"EUC half-width katakana", "\x8e\xbb\x8e\xaf\x8e\xc1\x8e\xac\x8e\xb0 \x8e\xba\n", "EUC"},
        {"Shift-JIS katakana, a lone byte for EUC", "/\xc4\xd7\xaf\xbc\xad/\n", "Shift-JIS"},
        {"Shift-JIS katakana ending the file", "\xb4\xd7\xb0", "Shift-JIS"},
        {"an accented word", "caf\xc3\xa9\n", "UTF-8"},
        {"a temperature",
         "25\xc2\xb0"
         "C\n",
         "UTF-8"},
        {"a Cyrillic word", "\xd0\xbf\xd1\x80\xd0\xb8\n", "UTF-8"},
        {"7-bit JIS katakana between SO and SI", "\x0e\x31\x32\x33\x0f\n", "JIS"},
        {"JIS katakana after ESC ( I", "\x1b(I\x31\x32\x1b(B\n", "JIS"},
        {"a short slice of compressed data", "\xcb\x4a\x94\x58\x36\x9e", "Binary"},
        {"one EUC kanji or two Shift-JIS katakana", "\xbe\xdd\n", "Unknown"},
        {"a copyright sign alone", "\xc2\xa9 2024\n", "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / "t.txt", c.content);
        Invocation how;
        how.directory = directory.path();
        how.output = Output::file;
        how.arguments = {"/G", "/QQ", "/W", "t.txt"};
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.output.substr(0, outcome.output.find('\t', 6)), std::string("t.txt\t") + c.code);
    }
    // The kana between SO and SI come out as katakana, as under /7.
    ScratchDirectory directory;
    writeBytes(directory / "k.txt", "\x0e\x31\x32\x33\x0f\n");
    EXPECT_EQ(convertFiles(directory, {"/O-", "/S", "k.txt"}).exitCode, 0);
    EXPECT_EQ(readBytes(directory / "k.txt"), "\xb1\xb2\xb3\n");
    EXPECT_EQ(convertFiles(directory, {"/O-", "/W", "k.txt"}).exitCode, 0);
    EXPECT_EQ(readBytes(directory / "k.txt"), "\xef\xbd\xb1\xef\xbd\xb2\xef\xbd\xb3\n");
    // A kanji-in escape decides by itself, also after shifted kana in an earlier block: SO and SI
    // are then bytes as in any JIS file read without /7.
    const std::string plainRun(32768, 'a');
    writeBytes(directory / "e.txt", "\x0e\x31\x0f\n" + plainRun + "\x1b$B0!\x1b(B\n");
    EXPECT_EQ(convertFiles(directory, {"/O-", "/S", "e.txt"}).exitCode, 0);
    EXPECT_EQ(readBytes(directory / "e.txt"), "\x0e\x31\x0f\n" + plainRun + "\x88\x9f\n");
}

}  // namespace
}  // namespace xel::e2e
