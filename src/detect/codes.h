// The Kanji codes a file may be in or be converted into, and the newline kinds: the vocabulary
// that detection, the converters and the settings share.
#pragma once
#include <cstdint>

namespace xel {

// Target and input codes. 0 and 6 occur only as input codes, 4 and 5 only as output codes.
enum KanjiCode : std::uint8_t {
    codeUndetermined = 0,
    codeSjis = 1,
    codeEuc = 2,
    codeJis = 3,
    codeHelpRequested = 4,
    codeNothingToDo = 5,  // as an input code: automatic detection
    codeUnidentified = 6,
    codeUtf8 = 7,
    codeUtf16Little = 8,
    codeUtf16Big = 9,
};
constexpr bool isUtf16Code(std::uint8_t code) { return code == codeUtf16Little || code == codeUtf16Big; }
inline constexpr KanjiCode inputCodeAutomatic = codeNothingToDo;

// Newline kinds: what newlineMode asks for (newlineNone: keep the newlines as they are) and what
// the first newline of a file is (newlineNone: there is none).
inline constexpr std::uint8_t newlineNone = 0;
inline constexpr std::uint8_t newlineCrLf = 1;
inline constexpr std::uint8_t newlineLf = 2;
inline constexpr std::uint8_t newlineCr = 3;

}  // namespace xel
