// Options from the XEL variable and the command line.
#pragma once
#include <cstdint>

#include "report/short_string.h"

namespace xel {

void parseOptions();

std::uint16_t countEnvironmentWords();
ShortString environmentWord(std::uint16_t number);  // 1 to countEnvironmentWords()

// Uppercases "a" to "z", leaving every Shift-JIS double-byte character as it is.
ShortString upperCaseSjis(const ShortString& text);

[[noreturn]] void rejectOption();

}  // namespace xel
