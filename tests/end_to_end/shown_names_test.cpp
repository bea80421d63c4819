// File names as the console shows them: on a terminal a name's control bytes cannot reach the
// terminal (an escape sequence in a name would retitle or clear it); a log keeps the bytes, also
// when results only (/D3) is asked for on a terminal.
#include <gtest/gtest.h>

#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

TEST(ShownNames, ControlBytesShowAsQuestionMarksOnATerminalOnly) {
    const std::string retitle = "a\x1b]0;T\x07.txt";  // 11 bytes: a fill of 3
    const std::string clear = "b\x1b[2J.txt";         // 9 bytes: a fill of 5
    const std::string others = "c\x7f\t\n.txt";       // 8 bytes: a fill of 6
    const std::string suffix = "(Shift-JIS to EUC)";
    struct Case {
        const char* name;
        Console console;
        std::vector<std::string> options;
        std::string shown;
    };
    const Case cases[] = {
        {"terminal", Console::terminal, {},
         "Converting: a?]0;T?.txt   " + suffix + "\r Converted: a?]0;T?.txt   " + suffix +
             "\n   Skipped: b?[2J.txt     File is empty.\n"
             "Converting: c???.txt\r   Skipped: c???.txt      No KANJI code exists.\n"},
        {"terminal in scroll mode", Console::terminal, {"/D2"},
         "Converting: a?]0;T?.txt   " + suffix + "\n Converted: a?]0;T?.txt   " + suffix +
             "\n   Skipped: b?[2J.txt     File is empty.\n"
             "Converting: c???.txt\n   Skipped: c???.txt      No KANJI code exists.\n"},
        // Results only is the log mode, asked for on the terminal: it keeps the bytes.
        {"terminal with /D3", Console::terminal, {"/D3"},
         " Converted: " + retitle + "   " + suffix + "\n   Skipped: " + clear +
             "     File is empty.\n   Skipped: " + others + "      No KANJI code exists.\n"},
        {"log", Console::file, {},
         " Converted: " + retitle + "   " + suffix + "\n   Skipped: " + clear +
             "     File is empty.\n   Skipped: " + others + "      No KANJI code exists.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / retitle, "\x88\x9f\n");
        writeBytes(directory / clear, "");
        writeBytes(directory / others, "plain\n");
        Invocation how;
        how.arguments = c.options;
        how.arguments.insert(how.arguments.end(), {"/E", "*.txt"});
        how.directory = directory.path();
        how.console = c.console;
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(c.console == Console::terminal ? outcome.terminal : outcome.console,
                  runStart + c.shown);
        EXPECT_EQ(readBytes(directory / retitle), "\xb0\xa1\n");
    }
}

}  // namespace
}  // namespace xel::e2e
