/*
 * Packs every text into one byte table at compile time, then decodes entries from it and writes
 * them to the console at run time. Entries are reached by walking the length bytes, either from a
 * cursor that the caller keeps or afresh from entry 1. The print functions first ask whether a
 * quiet mode silences them, then hand their text to one writer. That writer checks for an
 * interrupt before it writes, so a call that prints can end the run by throwing. Quiet is worked
 * out at each call from the settings and the lifts in reportState, so a lift counts from the next
 * write on.
 */
#include "report/messages.h"

#include <array>
#include <string_view>

#include "driver/run_settings.h"
#include "platform/console.h"
#include "report/report_state.h"
#include "report/safe_points.h"
#include "report/status_lines.h"

namespace xel {

namespace {

using namespace std::string_view_literals;

// Every text the program shows, in number order from 1. Help entries that end in a backslash
// are left columns; the lone "/" entries stand for an empty left column. The detailed help's
// last rows, after "/HELP", list every other option word the parser takes.
constexpr std::string_view messageTexts[messageCount] = {
    "XEL - Morvel  Version 1.9"sv,
    "Copyright (C) 2026 The XEL developers"sv,
    "Usage: XEL [options] filenames [options]"sv,
    "       XEL /H for help, XEL /HELP for detailed help"sv,
    "Options are:"sv,
    "/S   to Shift-JIS"sv,
    "/E   to EUC"sv,
    "/J   to JIS"sv,
    "/W   to UTF-8"sv,
    "/7   7 bit mode"sv,
    "/Ix  Input KANJI code"sv,
    "/O   Output to stdout"sv,
    "/I   Input from stdin"sv,
    "/M,U Type of newline code"sv,
    "/H   Show this help"sv,
    "Converting: "sv,
    " Converted: "sv,
    "   Skipped: "sv,
    "File is read only."sv,
    "File is empty."sv,
    "Is not a file."sv,
    "May be binary file."sv,
    "Shift-JIS code already exists."sv,
    "EUC already exists."sv,
    "JIS code already exists."sv,
    "UTF-8 code already exists."sv,
    "No KANJI code exists."sv,
    "Cannot identify KANJI code."sv,
    "Nothing to do."sv,
    "Cannot convert every character."sv,
    "File is in use."sv,
    "File changed while it was read."sv,
    "(Shift-JIS"sv,
    "(EUC"sv,
    "(JIS"sv,
    "(UTF-8"sv,
    " to Shift-JIS)"sv,
    " to EUC)"sv,
    " to JIS)"sv,
    " to UTF-8)"sv,
    "(Ascii)"sv,
    "(Binary)"sv,
    "(Unknown)"sv,
    "Available memory "sv,
    " bytes"sv,
    "Error: "sv,
    "File not found."sv,
    "Path not found."sv,
    "File access denied."sv,
    "DOS error."sv,
    "Disk full."sv,
    "I/O error."sv,
    "Character cannot be converted."sv,
    "Disk is write-protected."sv,
    "Drive not ready."sv,
    "Critical error."sv,
    "Out of memory."sv,
    "Internal error."sv,
    "Unknown error."sv,
    "Invalid command line option: "sv,
    "/S    to Shift-JIS\\"sv,
    "/IS   Input KANJI code is Shift-JIS"sv,
    "/E    to EUC\\"sv,
    "/IE   Input KANJI code is EUC"sv,
    "/J    to JIS\\"sv,
    "/IJ   Input KANJI code is JIS"sv,
    "/W    to UTF-8\\"sv,
    "/IW   Input KANJI code is UTF-8"sv,
    "/W16  to UTF-16LE\\"sv,
    "/IW16 Input KANJI code is UTF-16"sv,
    "/W16B to UTF-16BE\\"sv,
    "/WB   to UTF-8 with byte order mark"sv,
    "/BJ   to JIS"sv,
    "/OJ   to Old-JIS\\"sv,
    "/7    7 bit mode"sv,
    "/NJ   to NEC-JIS\\"sv,
    "/P    Preserve file timestamp"sv,
    "/JF   Decode to JIS forms\\"sv,
    "/R    Replace what cannot be converted"sv,
    "/"sv,
    "/T    Use temporary file"sv,
    "/O    Output to stdout\\"sv,
    "/Z    Remove ^Z"sv,
    "/I    Input from stdin"sv,
    "/"sv,
    "/Q    Quiet mode"sv,
    "/M    Convert newline to CR LF\\"sv,
    "/QQ   Quieter mode"sv,
    "/U    Convert newline to LF"sv,
    "/MA   Convert newline to CR\\"sv,
    "/H    Show help"sv,
    "/"sv,
    "/HELP Show detailed help"sv,
    "/O-   Convert files in place\\"sv,
    "/IA   Input KANJI code is detected"sv,
    "/I-   No input from stdin\\"sv,
    "/8    8 bit mode"sv,
    "/N    Keep newlines\\"sv,
    "/R-   Convert only what converts whole"sv,
    "/L    Newlines of every file\\"sv,
    "/T-   No temporary file"sv,
    "/L-   Newline where it differs\\"sv,
    "/P-   Time of the conversion"sv,
    "/G    Show what would be done\\"sv,
    "/Z-   Keep ^Z"sv,
    "/THn  n threads, 1 to 64\\"sv,
    "/Q-   Show status lines"sv,
    "/D0   Display mode by outputs\\"sv,
    "/D1   Overwrite display"sv,
    "/D2   Scroll display\\"sv,
    "/D3   Results only"sv,
    "/C    Ignore XEL (first word)\\"sv,
    "/?    Show help"sv,
    "/"sv,
    "/JF-  Keep the Microsoft forms"sv,
    "(UTF-16LE"sv,
    "(UTF-16BE"sv,
    " to UTF-16LE)"sv,
    " to UTF-16BE)"sv,
    "UTF-16LE code already exists."sv,
    "UTF-16BE code already exists."sv,
};

// The numbers that are used by name still point at their texts when entries are added.
constexpr bool isEntry(std::uint8_t number, std::string_view text) { return messageTexts[number - 1] == text; }
// Numbers start at 1 and the array at 0, so number 16 is checked against messageTexts[15]. An
// entry inserted in the table moves all those after it, and the build stops here until the
// constants in messages.h have moved too.
static_assert(isEntry(messageTitle, "XEL - Morvel  Version 1.9"));
static_assert(isEntry(messageCopyright, "Copyright (C) 2026 The XEL developers"));
static_assert(isEntry(messageUsage, "Usage: XEL [options] filenames [options]"));
static_assert(isEntry(messageUsageHelp, "       XEL /H for help, XEL /HELP for detailed help"));
static_assert(isEntry(messageOptionsAre, "Options are:"));
static_assert(isEntry(messageShortHelp, "/S   to Shift-JIS"));
static_assert(isEntry(messageConverting, "Converting: "));
static_assert(isEntry(messageConverted, " Converted: "));
static_assert(isEntry(messageSkipped, "   Skipped: "));
static_assert(isEntry(messageReadOnly, "File is read only."));
static_assert(isEntry(messageEmpty, "File is empty."));
static_assert(isEntry(messageNotAFile, "Is not a file."));
static_assert(isEntry(messageBinaryFile, "May be binary file."));
static_assert(isEntry(messageAlreadySjis, "Shift-JIS code already exists."));
static_assert(isEntry(messageAlreadyEuc, "EUC already exists."));
static_assert(isEntry(messageAlreadyJis, "JIS code already exists."));
static_assert(isEntry(messageAlreadyUtf8, "UTF-8 code already exists."));
static_assert(isEntry(messageNoKanjiCode, "No KANJI code exists."));
static_assert(isEntry(messageCannotIdentify, "Cannot identify KANJI code."));
static_assert(isEntry(messageNothingToDo, "Nothing to do."));
static_assert(isEntry(messageCannotConvert, "Cannot convert every character."));
static_assert(isEntry(messageFileInUse, "File is in use."));
static_assert(isEntry(messageFileChanged, "File changed while it was read."));
// A block of four is checked at both ends, 33 and 33 + 3 = 36: an entry slipped in between would
// push the last one out of place.
static_assert(isEntry(messageInputCodes, "(Shift-JIS") && isEntry(messageInputCodes + 3, "(UTF-8"));
static_assert(isEntry(messageOutputCodes, " to Shift-JIS)") && isEntry(messageOutputCodes + 3, " to UTF-8)"));
static_assert(isEntry(messageAscii, "(Ascii)"));
static_assert(isEntry(messageBinary, "(Binary)"));
static_assert(isEntry(messageUnknown, "(Unknown)"));
static_assert(isEntry(messageAvailableMemory, "Available memory "));
static_assert(isEntry(messageBytes, " bytes"));
static_assert(isEntry(messageErrorPrefix, "Error: "));
static_assert(isEntry(messageFileNotFound, "File not found."));
static_assert(isEntry(messagePathNotFound, "Path not found."));
static_assert(isEntry(messageAccessDenied, "File access denied."));
static_assert(isEntry(messageInvalidOption, "Invalid command line option: "));
static_assert(isEntry(messageDetailedHelp, "/S    to Shift-JIS\\"));
static_assert(isEntry(messageInputCodesUtf16, "(UTF-16LE") && isEntry(messageOutputCodesUtf16, " to UTF-16LE)"));
static_assert(isEntry(messageAlreadyUtf16Little, "UTF-16LE code already exists."));
static_assert(isEntry(messageAlreadyUtf16Big, "UTF-16BE code already exists."));

// Two bytes for the count, then one length byte and the text for each entry: "File is empty." has
// 14 characters and takes 15 bytes.
constexpr std::size_t packedSize() {
    std::size_t size = 2;
    for (std::string_view text : messageTexts) size += 1 + text.size();
    return size;
}

// The table as stored: a little-endian count, then each entry as a length byte and its text,
// with no index; a lookup walks the length bytes.
constexpr std::array<std::uint8_t, packedSize()> packTable() {
    std::array<std::uint8_t, packedSize()> table{};
    // The low byte comes first: 121 is stored as 79h, 00h.
    table[0] = messageCount & 0xFF;
    table[1] = messageCount >> 8;
    std::size_t place = 2;
    for (std::string_view text : messageTexts) {
        // The length has one byte, so an entry may hold at most 255 bytes. A longer one would be
        // stored with a wrong length, and the walk would lose its place in everything after it.
        table[place++] = static_cast<std::uint8_t>(text.size());
        for (char c : text) table[place++] = static_cast<std::uint8_t>(c);
    }
    return table;
}

// Being constexpr, the table is built by the compiler, which also rejects a write past the size
// that packedSize counted.
constexpr auto messageTable = packTable();
constexpr std::uint16_t storedCount = static_cast<std::uint16_t>(messageTable[0] | (messageTable[1] << 8));

void writeToChannel(std::string_view text) {
    // The check comes before the write: when it ends the run, it throws and this text is not
    // written. Once beginTermination was called it no longer throws, so the error line gets
    // through.
    checkInterrupt();  // console output is a safe point
    writeConsole(text);
}

}  // namespace

// Passes over step - 1 entries and decodes the next. The two cursor fields must move together,
// since place is trusted to be the length byte of entry next.
ShortString nextMessage(MessageCursor& cursor, std::uint8_t step) {
    ShortString result;
    // Tested before the table is read: after entry 121, next is 122 and place is one past the last
    // byte.
    if (step == 0 || cursor.next > storedCount) return result;
    // With step 3 on a fresh cursor, two entries are passed over. Their texts have 25 and 37
    // bytes, so place goes from 2 to 28 to 66, where entry 3 begins.
    for (std::uint8_t skipped = 1; skipped < step; ++skipped) {
        cursor.place += 1u + messageTable[cursor.place];
        ++cursor.next;
        // A step that runs off the end stops here, with the cursor at the end, so that later calls
        // return empty too instead of reading beyond the array.
        if (cursor.next > storedCount) return result;
    }
    const std::uint8_t length = messageTable[cursor.place];
    // A length of 255 still ends the loop: i stops at 255 without wrapping, and the last index
    // written is 254, the end of text.
    for (std::uint8_t i = 0; i < length; ++i) {
        result.text[i] = static_cast<char>(messageTable[cursor.place + 1 + i]);
    }
    result.length = length;
    cursor.place += 1 + length;
    ++cursor.next;
    return result;
}

// On a fresh cursor the step equals the entry number. Number 0 and numbers above 121 give an empty
// string. Each call walks the table from its start, so later entries take longer to find.
ShortString messageText(std::uint8_t number) {
    MessageCursor fromTheStart;
    return nextMessage(fromTheStart, number);
}

// A lift overrides the setting without changing it; runSettings is only read here.
bool quietInForce() { return runSettings.quiet != 0 && !reportState.quietLifted; }

bool quieterInForce() { return runSettings.quieter != 0 && !reportState.quieterLifted; }

// Leaves quieterLifted alone, so that reportError can still ask quieterInForce afterwards when it
// decides on the blank line.
void liftQuiet() { reportState.quietLifted = true; }

void liftQuietAndQuieter() {
    reportState.quietLifted = true;
    reportState.quieterLifted = true;
}

void printMessage(std::uint8_t number) {
    // Returning here skips the interrupt check as well: a silenced print is not a safe point.
    if (quietInForce()) return;
    writeToChannel(messageText(number).view());
}

void printMessageLine(std::uint8_t number) {
    if (quietInForce()) return;
    // The text and its line break are separate writes, each with its own interrupt check. An
    // interrupt between them leaves the line unfinished unless holdInterrupts(true) is in force.
    printText(messageText(number));
    printNewLine();
}

void printNewLine() {
    if (quietInForce()) return;
    writeToChannel(consoleLineBreak);
}

void printReturn() {
    // The return moves the terminal back to the start of the line without a new one, so the next
    // text is written over it. In the other display modes lines are not overwritten, and nothing
    // is sent.
    if (quietInForce() || runSettings.displayMode != displayOverwrite) return;
    writeToChannel("\r");
}

// The banner answers to quieter alone: /Q keeps it, /QQ silences it.
void printBanner() {
    // Writes directly to the channel, since printMessage would ask quietInForce and drop the
    // banner under /Q.
    if (quieterInForce()) return;
    writeToChannel(messageText(messageTitle).view());
    writeToChannel(consoleLineBreak);
    writeToChannel(messageText(messageCopyright).view());
    writeToChannel(consoleLineBreak);
}

// The bytes go out as they are. Text that comes from outside, such as a rejected option word, has
// to be masked by the caller first, as reportError does with shownOnConsole.
void printText(const ShortString& text) {
    if (quietInForce()) return;
    writeToChannel(text.view());
}

void printTextLine(const ShortString& text) {
    // Both calls below test quiet again and get the same answer, as nothing between them lifts it.
    if (quietInForce()) return;
    printText(text);
    printNewLine();
}

}  // namespace xel
