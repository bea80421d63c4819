// The numbered table of every text the program shows, and the console output operations through
// which all of it reaches standard error. Every write is silenced by the quiet mode in force.
#pragma once
#include <cstddef>
#include <cstdint>

#include "report/short_string.h"

namespace xel {

inline constexpr std::uint16_t messageCount = 121;

// The numbers of the entries that the program fetches one by one. The help pages walk the table
// from their first entry on; the code texts and the error messages are found from these.
inline constexpr std::uint8_t messageTitle = 1;  // the banner's two lines
inline constexpr std::uint8_t messageCopyright = 2;
inline constexpr std::uint8_t messageUsage = 3;
inline constexpr std::uint8_t messageUsageHelp = 4;  // the second usage line
inline constexpr std::uint8_t messageOptionsAre = 5;
inline constexpr std::uint8_t messageShortHelp = 6;  // first entry of the short help
inline constexpr std::uint8_t messageConverting = 16;
inline constexpr std::uint8_t messageConverted = 17;
inline constexpr std::uint8_t messageSkipped = 18;
inline constexpr std::uint8_t messageReadOnly = 19;
inline constexpr std::uint8_t messageEmpty = 20;
inline constexpr std::uint8_t messageNotAFile = 21;
inline constexpr std::uint8_t messageBinaryFile = 22;
inline constexpr std::uint8_t messageAlreadySjis = 23;
inline constexpr std::uint8_t messageAlreadyEuc = 24;
inline constexpr std::uint8_t messageAlreadyJis = 25;
inline constexpr std::uint8_t messageAlreadyUtf8 = 26;
inline constexpr std::uint8_t messageNoKanjiCode = 27;
inline constexpr std::uint8_t messageCannotIdentify = 28;
inline constexpr std::uint8_t messageNothingToDo = 29;
inline constexpr std::uint8_t messageCannotConvert = 30;
inline constexpr std::uint8_t messageFileInUse = 31;
inline constexpr std::uint8_t messageFileChanged = 32;
inline constexpr std::uint8_t messageInputCodes = 33;   // "(Shift-JIS", "(EUC", "(JIS", "(UTF-8"
inline constexpr std::uint8_t messageOutputCodes = 37;  // " to Shift-JIS)" ... " to UTF-8)"
inline constexpr std::uint8_t messageAscii = 41;
inline constexpr std::uint8_t messageBinary = 42;
inline constexpr std::uint8_t messageUnknown = 43;
inline constexpr std::uint8_t messageAvailableMemory = 44;
inline constexpr std::uint8_t messageBytes = 45;
inline constexpr std::uint8_t messageErrorPrefix = 46;
inline constexpr std::uint8_t messageFileNotFound = 47;  // the error messages follow in order
inline constexpr std::uint8_t messagePathNotFound = 48;
inline constexpr std::uint8_t messageAccessDenied = 49;
inline constexpr std::uint8_t messageInvalidOption = 60;
inline constexpr std::uint8_t messageDetailedHelp = 61;  // first entry of the detailed help
// After the help pages: the code texts and the skip reasons of UTF-16, little-endian first.
inline constexpr std::uint8_t messageInputCodesUtf16 = 116;   // "(UTF-16LE", "(UTF-16BE"
inline constexpr std::uint8_t messageOutputCodesUtf16 = 118;  // " to UTF-16LE)", " to UTF-16BE)"
inline constexpr std::uint8_t messageAlreadyUtf16Little = 120;
inline constexpr std::uint8_t messageAlreadyUtf16Big = 121;

// A place in the table, walked forward from entry 1: the help pages hold one while they lay out
// their entries.
struct MessageCursor {
    std::uint16_t next = 1;  // the number of the entry at place
    std::size_t place = 2;   // in the stored table, past its count
};
// The entry step entries on from the cursor (1: the one at it), the cursor left after it. Empty
// past the end of the table, and for step 0, which leaves the cursor.
ShortString nextMessage(MessageCursor& cursor, std::uint8_t step);
ShortString messageText(std::uint8_t number);  // one entry, from the start of the table

// The quiet modes in force: those of the settings (/Q, /QQ, a dry run, standard input), less what
// the run has lifted since. liftQuiet lifts /Q for the rest of the run (the error line is shown
// whatever /Q said), liftQuietAndQuieter both (the help pages and the usage). Nothing brings a
// lifted mode back.
bool quietInForce();
bool quieterInForce();
void liftQuiet();
void liftQuietAndQuieter();

void printMessage(std::uint8_t number);
void printMessageLine(std::uint8_t number);
void printNewLine();
void printReturn();  // a CR alone, in display mode 0 only
void printBanner();  // messageTitle and messageCopyright, governed by quieter alone
void printText(const ShortString& text);
void printTextLine(const ShortString& text);

}  // namespace xel
