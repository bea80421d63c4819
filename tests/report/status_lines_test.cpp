// The status lines as they reach standard error in the three display modes, the code suffix,
// the name column and the 79-column cut.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "driver/run_settings.h"
#include "files/current_file.h"
#include "files/pipeline.h"
#include "report/messages.h"
#include "report/status_lines.h"
#include "support/redirect.h"
#include "support/settings_for_tests.h"

namespace xel {
namespace {

using testing::Redirect;

// What the status-line operations write to standard error while it runs.
std::string capturedStderr(const std::function<void()>& action) {
    // The result is copied out of the capture before the destructor points standard error back, so
    // the action must have finished writing by the time it returns.
    const Redirect standardErrorToFile(2);
    action();
    return standardErrorToFile.text();
}

class StatusLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        settingsForTests() = RunSettings{};
        // No status line is open at the start; otherwise a test could begin with the end of a line
        // it never printed.
        fileState.statusLineDone = true;
        setFile("DOC/", "MEMO.TXT");
    }
    // The directory length is taken before the name is appended, as it marks where the name
    // starts: 4 for DOC/MEMO.TXT. The path is cut to 79 characters, the same limit the expected
    // texts below use.
    void setFile(std::string_view directory, std::string_view name) {
        fileState.currentPath = makeShortString(directory);
        fileState.shownDirectoryLength = fileState.currentPath.length;
        appendText(fileState.currentPath, name);
        cutString(fileState.currentPath, 79);
    }

    FileState fileState;  // the file whose lines are shown
};

TEST_F(StatusLinesTest, ConvertedFileInEachDisplayMode) {
    struct Case {
        std::uint8_t mode;
        std::string expected;
    };
    // MEMO.TXT has 8 characters, so 14 - 8 = 6 blanks come before the code.
    const std::string suffix = "      (Shift-JIS to EUC)";
    // Mode 0 returns to the start of the line and writes over it. Both labels are 12 columns wide,
    // so the result covers the Converting line exactly. Mode 1 keeps both lines, and mode 2 prints
    // the result alone.
    const Case cases[] = {
        {0, "Converting: DOC/MEMO.TXT" + suffix + "\r Converted: DOC/MEMO.TXT" + suffix + "\n"},
        {1, "Converting: DOC/MEMO.TXT" + suffix + "\n Converted: DOC/MEMO.TXT" + suffix + "\n"},
        {2, " Converted: DOC/MEMO.TXT" + suffix + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        settingsForTests().displayMode = c.mode;
        settingsForTests().outputCode = codeEuc;
        bool doneWhileOpen = true;
        const std::string written = capturedStderr([&] {
            printConvertingLine(fileState);
            // Read between the two lines, since the last call sets the flag again. In mode 2 no
            // line was opened, so it is still true here.
            doneWhileOpen = fileState.statusLineDone;
            showCodeSuffix(fileState, codeSjis, false, false);
            printConvertedLine(fileState);
        });
        EXPECT_EQ(written, c.expected);
        EXPECT_EQ(doneWhileOpen, c.mode == 2);
        EXPECT_TRUE(fileState.statusLineDone);
    }
}

TEST_F(StatusLinesTest, CodeSuffixNamesTheCodes) {
    struct Case {
        bool binary;
        std::uint8_t input;
        std::uint8_t output;
        bool final;
        const char* text;
    };
    // Equal input and output codes are named once, and the binary flag wins over whatever code was
    // found, even over the final Ascii case.
    const Case cases[] = {
        {false, 1, 2, false, "(Shift-JIS to EUC)"},
        {false, 2, 1, false, "(EUC to Shift-JIS)"},
        {false, 1, 3, false, "(Shift-JIS to JIS)"},
        {false, 3, 3, false, "(JIS)"},
        {false, 1, 1, false, "(Shift-JIS)"},
        {false, 1, 7, false, "(Shift-JIS to UTF-8)"},
        {false, 7, 1, false, "(UTF-8 to Shift-JIS)"},
        {false, 7, 2, false, "(UTF-8 to EUC)"},
        {false, 7, 3, false, "(UTF-8 to JIS)"},
        {false, 3, 7, false, "(JIS to UTF-8)"},
        {false, 7, 7, false, "(UTF-8)"},
        {true, 7, 1, false, "(Binary)"},
        {false, 6, 2, false, "(Unknown)"},
        {true, 6, 2, false, "(Binary)"},
        {true, 1, 2, false, "(Binary)"},
        {false, 0, 2, true, "(Ascii)"},
        {true, 0, 2, true, "(Binary)"},
    };
    // Quiet keeps the console silent, yet the suffix must still be stored in the file state, where
    // this test reads it.
    settingsForTests().quiet = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        settingsForTests().outputCode = static_cast<KanjiCode>(c.output);
        showCodeSuffix(fileState, c.input, c.binary, c.final);
        EXPECT_EQ(fileState.codeSuffix.view(), std::string("      ") + c.text);
    }
}

TEST_F(StatusLinesTest, NameColumnIsFourteenWideButNeverLessThanOneBlank) {
    struct Case {
        const char* directory;
        const char* name;
        int fill;
    };
    // Only the name counts, not its directory: SUB/ABCDEFGH.TXT has a 12-character name and gets 2
    // blanks. From 13 characters on, a single blank is left to keep name and text apart.
    const Case cases[] = {
        {"", "A.TXT", 9},
        {"SUB/", "ABCDEFGH.TXT", 2},
        {"", "ABCDEFGHIJKLM", 1},
        {"DEEP/DIR/", "a rather long host name.txt", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setFile(c.directory, c.name);
        EXPECT_EQ(nameFill(fileState), c.fill);
    }
}

TEST_F(StatusLinesTest, ConvertingLineIsCutAt79AndTheResultLineIsNot) {
    settingsForTests().displayMode = 1;
    settingsForTests().outputCode = codeSjis;
    // 12 + 4 + 60 = 76 columns leave 3 for the suffix; 63 reach 79; at 70 the path is cut.
    for (const std::size_t nameLength : {10u, 60u, 63u, 70u}) {
        SCOPED_TRACE(nameLength);
        const std::string name(nameLength, 'n');
        setFile("DIR/", name);
        const std::string written = capturedStderr([&] {
            printConvertingLine(fileState);
            showCodeSuffix(fileState, codeEuc, false, false);
            printConvertedLine(fileState);
        });
        const std::string path = ("DIR/" + name).substr(0, 79);
        // With 70 characters the path is 74 long and label and path reach 86, so the last 7
        // characters of the name are lost.
        std::string converting = ("Converting: " + path).substr(0, 79);
        const std::string suffix = std::string(nameLength < 14 ? 14 - nameLength : 1, ' ') + "(EUC to Shift-JIS)";
        // The cut above keeps the size at 79 or less, so this unsigned subtraction cannot wrap. A
        // name of 60 leaves room for a blank and the first two characters of the code; one of 63
        // leaves none.
        converting += suffix.substr(0, 79 - converting.size());
        // The result line has no limit: for the name of 70 it runs to 12 + 74 + 1 + 18 = 105
        // columns.
        EXPECT_EQ(written, converting + "\n Converted: " + path + suffix + "\n");
    }
}

TEST_F(StatusLinesTest, SkippedLineCarriesTheReason) {
    settingsForTests().displayMode = 0;
    EXPECT_EQ(capturedStderr([&] { printSkipped(fileState, messageEmpty); }),
              "   Skipped: DOC/MEMO.TXT      File is empty.\n");
    // This name has 15 characters, more than the column holds, so one blank separates it from the
    // reason.
    setFile("", "a long name.txt");
    EXPECT_EQ(capturedStderr([&] { printSkipped(fileState, messageCannotIdentify); }),
              "   Skipped: a long name.txt Cannot identify KANJI code.\n");
    EXPECT_EQ(capturedStderr([&] { printSkipped(fileState, messageCannotConvert); }),
              "   Skipped: a long name.txt Cannot convert every character.\n");
    settingsForTests().quiet = 1;
    // The whole sequence runs under quiet, as a leftover line break or carriage return from any
    // one step would show here.
    EXPECT_EQ(capturedStderr([&] {
                  printConvertingLine(fileState);
                  showCodeSuffix(fileState, codeUndetermined, false, true);
                  printConvertedLine(fileState);
                  printSkipped(fileState, messageReadOnly);
              }),
              "");
}

}  // namespace
}  // namespace xel
