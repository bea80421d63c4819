/*
 * Runs reportError for a series of run endings and compares what reaches standard error, byte for
 * byte. The fixture resets the settings around each test, so a test sets the quiet modes or the
 * open status line first and then asks reportOf for the text of one report.
 */
#include "report/error_report.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/run_settings.h"
#include "files/current_file.h"
#include "report/messages.h"
#include "report/status_lines.h"
#include "support/redirect.h"
#include "support/settings_for_tests.h"

namespace xel {
namespace {

using testing::Redirect;

class ErrorReport : public ::testing::Test {
protected:
    void SetUp() override { settingsForTests() = RunSettings{}; }
    void TearDown() override { settingsForTests() = RunSettings{}; }
    std::string reportOf(std::uint8_t code, const ShortString& rejectedWord = {}) {
        Redirect console(2);
        reportError(RunEnd{code, true, rejectedWord}, statusLineOpen, false);
        return console.text();
    }
    bool statusLineOpen = false;  // a Converting line waits for its result
};

TEST_F(ErrorReport, CodeTableChoosesTheMessage) {
    // Neighbouring codes probe where a range stops: 17 still gives the DOS message and 18 does
    // not, 162 is critical and 163 unknown, 215 internal and 216 unknown.
    struct Case {
        std::uint8_t code;
        const char* message;
    } cases[] = {
        {2, "File not found."},
        {3, "Path not found."},
        {5, "File access denied."},
        {4, "DOS error."},
        {6, "DOS error."},
        {17, "DOS error."},
        {1, "Unknown error."},
        {18, "Unknown error."},
        {101, "Disk full."},
        {100, "I/O error."},
        {103, "I/O error."},
        {106, "I/O error."},
        {108, "Unknown error."},
        {107, "Character cannot be converted."},
        {150, "Disk is write-protected."},
        {152, "Drive not ready."},
        {151, "Critical error."},
        {162, "Critical error."},
        {163, "Unknown error."},
        {203, "Out of memory."},
        {200, "Internal error."},
        {215, "Internal error."},
        {216, "Unknown error."},
    };
    for (const Case& c : cases) {
        // The cast makes a failure print the code as a number; a std::uint8_t would be streamed as
        // a character.
        EXPECT_EQ(reportOf(c.code), std::string("\nError: ") + c.message + "\n") << int(c.code);
    }
}

TEST_F(ErrorReport, InvalidOptionQuotesTheWordAsTyped) {
    EXPECT_EQ(reportOf(255, makeShortString("/s-")), "\nError: Invalid command line option: '/s-'\n");
}

TEST_F(ErrorReport, QuietIsClearedAndQuieterDropsTheBlankLine) {
    settingsForTests().quiet = 1;
    EXPECT_EQ(reportOf(101), "\nError: Disk full.\n");
    settingsForTests().quiet = 1;
    settingsForTests().quieter = 1;
    EXPECT_EQ(reportOf(101), "Error: Disk full.\n");
}

TEST_F(ErrorReport, OpenStatusLineIsEndedFirst) {
    statusLineOpen = true;
    // The first line break ends the waiting status line, the second leaves the blank line ahead of
    // the error.
    EXPECT_EQ(reportOf(101), "\n\nError: Disk full.\n");
}

TEST_F(ErrorReport, EndWithoutErrorPrintsNothing) {
    Redirect console(2);
    // The false flag decides, not the code: with true, 255 is reported as an invalid option.
    reportError(RunEnd{0, false}, false, false);
    reportError(RunEnd{255, false}, false, false);
    EXPECT_EQ(console.text(), "");
}

}  // namespace
}  // namespace xel
