// Options from the XEL variable and the command line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "driver/run_settings.h"
#include "report/short_string.h"

namespace xel {

// Decides the run's settings from the XEL variable and the command line: the one writer of the
// record that runSettings shows. Returns where the file names are among the command-line
// parameters. An option word that is no option ends the run (errorInvalidOption), the banner
// shown first and the word quoted as typed.
FileArgumentList parseOptions();

// The display mode in force (displayOverwrite, displayScroll or displayResultsOnly) for the
// number of a /D word, 1 to 3, or 0 for none: then chosen from the handles, as the status lines
// and the converted text share them.
std::uint8_t displayModeInForce(std::uint8_t requested, bool outputToStdout);

// The words that only the command line knows, each exactly as written here. "--help" and
// "--version" are answered on standard output before any other word is looked at, so that no
// other word (nor the XEL variable) can stand in their way; "--" ends the search, and every
// parameter after it is a file name.
enum class CommandLineRequest : std::uint8_t { none, help, version };
CommandLineRequest findCommandLineRequest();

// The words of the XEL variable, counted in full whatever their number.
std::size_t countEnvironmentWords();
ShortString environmentWord(std::size_t number);  // 1 to countEnvironmentWords()

// Uppercases "a" to "z", leaving every Shift-JIS double-byte character as it is.
ShortString upperCaseSjis(const ShortString& text);

// Every option name that the parser takes after "/" or "-", in upper case: the names of its
// table, and "THn" for the thread counts TH1 to TH64. The detailed help lists each of them.
std::vector<std::string_view> optionNames();

}  // namespace xel
