// File names as the console shows them: on a terminal a name's control bytes cannot reach the
// terminal (an escape sequence in a name would retitle or clear it); a log keeps the bytes, also
// when results only (/D3) is asked for on a terminal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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
        {"terminal",
         Console::terminal,
         {},
         "Converting: a?]0;T?.txt   " + suffix + "\r Converted: a?]0;T?.txt   " + suffix +
             "\n   Skipped: b?[2J.txt     File is empty.\n"
             "Converting: c???.txt\r   Skipped: c???.txt      No KANJI code exists.\n"},
        {"terminal in scroll mode",
         Console::terminal,
         {"/D2"},
         "Converting: a?]0;T?.txt   " + suffix + "\n Converted: a?]0;T?.txt   " + suffix +
             "\n   Skipped: b?[2J.txt     File is empty.\n"
             "Converting: c???.txt\n   Skipped: c???.txt      No KANJI code exists.\n"},
        // Results only is the log mode, asked for on the terminal: it keeps the bytes.
        {"terminal with /D3",
         Console::terminal,
         {"/D3"},
         " Converted: " + retitle + "   " + suffix + "\n   Skipped: " + clear +
             "     File is empty.\n   Skipped: " + others + "      No KANJI code exists.\n"},
        {"log",
         Console::file,
         {},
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
        EXPECT_EQ(c.console == Console::terminal ? outcome.terminal : outcome.console, runStart + c.shown);
        EXPECT_EQ(readBytes(directory / retitle), "\xb0\xa1\n");
    }
}

// A C1 control in UTF-8 form (here CSI, C2 9B) acts on a UTF-8 terminal as ESC [ does; it
// shows as one "?", while the other UTF-8 characters of a name are shown as they are.
TEST(ShownNames, C1ControlsInUtf8FormShowAsOneQuestionMarkOnATerminal) {
    const std::string name =
        "d\xc2\x9b"
        "2J\xe3\x81\x82.txt";  // 12 bytes: a fill of 2
    const std::string suffix = "  No KANJI code exists.\n";
    struct Case {
        Console console;
        std::vector<std::string> options;
        std::string shown;
    } cases[] = {
        {Console::terminal, {}, "Converting: d?2J\xe3\x81\x82.txt\r   Skipped: d?2J\xe3\x81\x82.txt"},
        {Console::terminal, {"/D3"}, "   Skipped: " + name},
        {Console::file, {}, "   Skipped: " + name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ScratchDirectory directory;
        writeBytes(directory / name, "plain\n");
        Invocation how;
        how.arguments = c.options;
        how.arguments.insert(how.arguments.end(), {"/E", "*.txt"});
        how.directory = directory.path();
        how.console = c.console;
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(c.console == Console::terminal ? outcome.terminal : outcome.console, runStart + c.shown + suffix);
    }
}

// `xel /E *` in a directory that holds a file named -x<ESC>]0;owned<BEL>: the shell hands the
// name over as a word, which is rejected as an option. On a terminal the quoted word shows its
// control characters as "?" as names do, so it cannot retitle the terminal; a log, and results
// only asked for on the terminal, keep the bytes.
TEST(ShownNames, RejectedWordIsShownAsNamesAre) {
    const std::string retitle = "-x\x1b]0;owned\x07";
    const std::string retitleC1 =
        "-x\xc2\x9d"
        "0;owned\xc2\x9c";  // OSC ... ST in C1 form
    struct Case {
        const char* name;
        std::string word;
        Console console;
        std::optional<std::string> variable;
        std::string quoted;
    } cases[] = {
        {"terminal", retitle, Console::terminal, std::nullopt, "-x?]0;owned?"},
        {"terminal, C1 form", retitleC1, Console::terminal, std::nullopt, "-x?0;owned?"},
        {"terminal, scroll mode", retitle, Console::terminal, "/D2", "-x?]0;owned?"},
        {"terminal with /D3", retitle, Console::terminal, "/D3", retitle},
        {"log", retitle, Console::file, std::nullopt, retitle},
        {"log, C1 form", retitleC1, Console::file, std::nullopt, retitleC1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeBytes(directory / c.word, "\x88\x9f\n");
        Invocation how;
        how.arguments = {"/E", c.word};  // what the shell makes of /E *
        how.xelVariable = c.variable;
        how.directory = directory.path();
        how.console = c.console;
        const Outcome outcome = runXel(how);
        EXPECT_EQ(outcome.exitCode, 255);
        EXPECT_EQ(c.console == Console::terminal ? outcome.terminal : outcome.console,
                  banner + "\nError: Invalid command line option: '" + c.quoted + "'\n");
        EXPECT_EQ(readBytes(directory / c.word), "\x88\x9f\n") << "no file is touched";
    }
}

}  // namespace
}  // namespace xel::e2e
