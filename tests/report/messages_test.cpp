/*
 * Checks the numbered message table, the cursor that walks it, the print operations built on it
 * and the short-string helpers. The table is tested twice, by the length of its entries and by the
 * exact text of some, so a shifted or missing entry shows up even where its wording is not listed.
 * The console tests then set the quiet and display modes and read back what was written to
 * standard error. Numbers count from 1, and a number or step past the end yields an empty string,
 * not an error.
 */
#include "report/messages.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "driver/run_settings.h"
#include "support/redirect.h"

namespace xel {
namespace {

using testing::Redirect;

// The length of every entry, in number order; entry 2 is our own authorship line.
constexpr int expectedLengths[messageCount] = {
    25, -1, 40, 51, 12, 17, 11, 11, 13, 15, 21, 21, 21, 25, 19, 12, 12, 12, 18, 14, 14, 19, 30, 19, 24,
    26, 21, 27, 14, 31, 15, 31, 10, 4,  4,  6,  14, 8,  8,  10, 7,  8,  9,  17, 6,  7,  15, 15, 19, 10,
    10, 10, 30, 24, 16, 15, 14, 15, 14, 29, 19, 35, 13, 29, 13, 29, 15, 31, 18, 32, 18, 35, 12, 17, 16,
    17, 29, 26, 38, 1,  24, 23, 15, 22, 1,  16, 31, 18, 27, 28, 15, 1,  24, 29, 34, 26, 16, 20, 38, 29,
    23, 31, 28, 30, 13, 25, 23, 30, 23, 21, 18, 30, 15, 1,  30, 9,  9,  13, 13, 29, 29};

TEST(MessageTable, EveryEntryHasItsLength) {
    // Message numbers start at 1 and the array at 0, hence the number - 1 below. A message added
    // to the table needs its length at the same place in expectedLengths.
    for (int number = 1; number <= messageCount; ++number) {
        const ShortString text = messageText(static_cast<std::uint8_t>(number));
        // A negative length marks an entry whose wording is left open; it only has to be
        // non-empty.
        if (expectedLengths[number - 1] < 0) {
            EXPECT_GT(text.length, 0) << "message " << number;
        } else {
            EXPECT_EQ(text.length, expectedLengths[number - 1]) << "message " << number;
        }
    }
}

TEST(MessageTable, KnownTexts) {
    EXPECT_EQ(messageText(1).view(), "XEL - Morvel  Version 1.9");
    EXPECT_EQ(messageText(4).view(), "       XEL /H for help, XEL /HELP for detailed help");
    EXPECT_EQ(messageText(9).view(), "/W   to UTF-8");
    EXPECT_EQ(messageText(18).view(), "   Skipped: ");
    EXPECT_EQ(messageText(26).view(), "UTF-8 code already exists.");
    EXPECT_EQ(messageText(30).view(), "Cannot convert every character.");
    EXPECT_EQ(messageText(36).view(), "(UTF-8");
    EXPECT_EQ(messageText(40).view(), " to UTF-8)");
    EXPECT_EQ(messageText(53).view(), "Character cannot be converted.");
    EXPECT_EQ(messageText(61).view(), "/S    to Shift-JIS\\");
    EXPECT_EQ(messageText(67).view(), "/W    to UTF-8\\");
    EXPECT_EQ(messageText(68).view(), "/IW   Input KANJI code is UTF-8");
    EXPECT_EQ(messageText(69).view(), "/W16  to UTF-16LE\\");
    EXPECT_EQ(messageText(72).view(), "/WB   to UTF-8 with byte order mark");
    EXPECT_EQ(messageText(78).view(), "/JF   Decode to JIS forms\\");
    EXPECT_EQ(messageText(79).view(), "/R    Replace what cannot be converted");
    EXPECT_EQ(messageText(80).view(), "/");
    EXPECT_EQ(messageText(93).view(), "/HELP Show detailed help");
    EXPECT_EQ(messageText(94).view(), "/O-   Convert files in place\\");
    EXPECT_EQ(messageText(113).view(), "/?    Show help");
    EXPECT_EQ(messageText(115).view(), "/JF-  Keep the Microsoft forms");
    EXPECT_EQ(messageText(116).view(), "(UTF-16LE");
    EXPECT_EQ(messageText(119).view(), " to UTF-16BE)");
    EXPECT_EQ(messageText(121).view(), "UTF-16BE code already exists.");
}

TEST(MessageCursor, StepsOnFromWhereItStands) {
    // The step is added to the cursor's place, which starts ahead of entry 1: 6 gives entry 6,
    // then 1 gives 7, and 3 gives 10. The last check gets entry 11, so the walk of the other
    // cursor in between has not moved this one.
    MessageCursor cursor;
    EXPECT_EQ(nextMessage(cursor, 6).view(), "/S   to Shift-JIS");
    EXPECT_EQ(nextMessage(cursor, 1).view(), "/E   to EUC");
    EXPECT_EQ(nextMessage(cursor, 3).view(), "/7   7 bit mode");
    MessageCursor other;
    EXPECT_EQ(nextMessage(other, 1).view(), "XEL - Morvel  Version 1.9") << "each cursor walks on its own";
    EXPECT_EQ(nextMessage(cursor, 1).view(), "/Ix  Input KANJI code");
}

TEST(MessageCursor, PastTheEndGivesEmpty) {
    MessageCursor toTheLast;
    // Entry 121 is the last, so the next step already falls off the table, and a repeated step
    // must stay empty and not wrap round to entry 1.
    EXPECT_EQ(nextMessage(toTheLast, 121).view(), "UTF-16BE code already exists.");
    EXPECT_EQ(nextMessage(toTheLast, 1).length, 0);
    EXPECT_EQ(nextMessage(toTheLast, 1).length, 0);
    MessageCursor pastTheEnd;
    EXPECT_EQ(nextMessage(pastTheEnd, messageCount + 1).length, 0);
    EXPECT_EQ(nextMessage(pastTheEnd, 1).length, 0) << "a skip past the end leaves the cursor past the end";
    MessageCursor stepZero;
    // Step 0 yields no text even though nothing has been passed yet, and the step after it still
    // finds entry 1.
    EXPECT_EQ(nextMessage(stepZero, 0).length, 0);
    EXPECT_EQ(nextMessage(stepZero, 1).view(), "XEL - Morvel  Version 1.9") << "step 0 leaves the cursor";
}

class ConsoleOutput : public ::testing::Test {
protected:
    // Only the settings are reset here. A lifted quiet mode is kept outside them and would outlast
    // this; the listener that starts a fresh run before each test is what clears it.
    void SetUp() override { runSettings = RunSettings{}; }
    void TearDown() override { runSettings = RunSettings{}; }
};

TEST_F(ConsoleOutput, LineOfNumberBeyondTableIsALineBreakAlone) {
    Redirect console(2);
    // The missing message counts as an empty text, and the line end is still written.
    printMessageLine(messageCount + 1);
    EXPECT_EQ(console.text(), "\n");
}

TEST_F(ConsoleOutput, QuietSilencesEveryOperation) {
    Redirect console(2);
    runSettings.quiet = 1;
    printMessage(1);
    printMessageLine(100);
    printNewLine();
    printReturn();
    printText(makeShortString("x"));
    printTextLine(makeShortString("y"));
    EXPECT_EQ(console.text(), "");
}

TEST_F(ConsoleOutput, ReturnOnlyInOverwriteMode) {
    for (const std::uint8_t mode : std::initializer_list<std::uint8_t>{0, 1, 2}) {
        // A new capture for each mode, since text() returns everything written since the capture
        // began.
        Redirect console(2);
        runSettings.displayMode = mode;
        printReturn();
        EXPECT_EQ(console.text(), mode == 0 ? "\r" : "") << "display mode " << int(mode);
    }
}

TEST_F(ConsoleOutput, BannerFollowsQuieterNotQuiet) {
    const std::string banner = std::string(messageText(1).view()) + "\n" + std::string(messageText(2).view()) + "\n";
    // The x printed after the banner probes the quiet mode: quiet alone gives the banner without
    // the x, neither mode gives both, and both modes together give nothing.
    struct Case {
        std::uint8_t quiet, quieter;
        bool shown;
    } cases[] = {{0, 0, true}, {1, 0, true}, {1, 1, false}};
    for (const Case& c : cases) {
        Redirect console(2);
        runSettings.quiet = c.quiet;
        runSettings.quieter = c.quieter;
        printBanner();
        printText(makeShortString("x"));
        EXPECT_EQ(console.text(), (c.shown ? banner : "") + (c.quiet ? "" : "x"))
            << "quiet " << int(c.quiet) << ": the banner leaves the quiet mode as it was";
    }
}

// The help pages and the error line lift the quiet modes for the rest of the run; the settings
// the options decided stay as they were.
TEST_F(ConsoleOutput, LiftedQuietModesHoldForTheRestOfTheRun) {
    const std::string banner = std::string(messageText(1).view()) + "\n" + std::string(messageText(2).view()) + "\n";
    runSettings.quiet = 1;
    runSettings.quieter = 1;
    {
        // With both modes set, lifting quiet lets the x through while the banner stays silent,
        // because the banner depends on quieter alone.
        Redirect console(2);
        liftQuiet();
        printText(makeShortString("x"));
        printBanner();
        EXPECT_EQ(console.text(), "x") << "/Q lifted, /QQ still silences the banner";
    }
    {
        // The order of the two blocks matters: a lift is not undone within a run, so the weaker
        // one has to be tested before the stronger.
        Redirect console(2);
        liftQuietAndQuieter();
        printBanner();
        EXPECT_EQ(console.text(), banner);
    }
    // The lift must not be written into the settings, which still hold what was set at the top.
    EXPECT_EQ(runSettings.quiet, 1);
    EXPECT_EQ(runSettings.quieter, 1);
}

TEST(ShortStrings, AppendStopsAt255) {
    // The destination has room for 255 - 100 = 155 more characters, just the s part of the 200 in
    // the source. The 45 x characters must be dropped, and the length must stop at 255 and not
    // wrap round.
    ShortString destination = makeShortString(std::string(100, 'd'));
    ShortString source = makeShortString(std::string(155, 's') + std::string(45, 'x'));
    appendString(destination, source);
    EXPECT_EQ(destination.length, 255);
    EXPECT_EQ(destination.view(), std::string(100, 'd') + std::string(155, 's'));
}

TEST(ShortStrings, Spaces) {
    EXPECT_EQ(spaces(0).length, 0);
    EXPECT_EQ(spaces(3).view(), "   ");
}

}  // namespace
}  // namespace xel
