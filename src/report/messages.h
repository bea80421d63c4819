// The numbered table of every text the program shows, and the console output operations through
// which all of it reaches standard error. Every write is silenced by runSettings.quiet.
#pragma once
#include <cstdint>

#include "report/short_string.h"

namespace xel {

inline constexpr std::uint16_t messageCount = 77;

void rewindMessages();
ShortString nextMessage(std::uint8_t step);
ShortString messageText(std::uint8_t number);  // rewind and fetch one entry

void printMessage(std::uint8_t number);
void printMessageLine(std::uint8_t number);
void printNewLine();
void printReturn();  // a CR alone, in display mode 0 only
void printBanner();  // messages 1 and 2, governed by quieter
void printText(const ShortString& text);
void printTextLine(const ShortString& text);

}  // namespace xel
