#include "convert/pair_table.h"

#include <cstddef>
#include <iterator>
#include <utility>

#include "detect/codes.h"

namespace xel {

namespace {

constexpr PairEntry entries[] = {
    {codeSjis, codeEuc, {sjisToEuc, sjisToEucSpan}},
    {codeSjis, codeJis, {sjisToJis, sjisToJisSpan}},
    {codeSjis, codeUtf8, {sjisToUtf8, sjisToUtf8Span}},
    {codeSjis, codeUtf16Little, {sjisToUtf16le, sjisToUtf16leSpan}},
    {codeSjis, codeUtf16Big, {sjisToUtf16be, sjisToUtf16beSpan}},

    {codeEuc, codeSjis, {eucToSjis, eucToSjisSpan}},
    {codeEuc, codeJis, {eucToJis, eucToJisSpan}},
    {codeEuc, codeUtf8, {eucToUtf8, eucToUtf8Span}},
    {codeEuc, codeUtf16Little, {eucToUtf16le, eucToUtf16leSpan}},
    {codeEuc, codeUtf16Big, {eucToUtf16be, eucToUtf16beSpan}},

    // JIS into JIS is written again with the escapes the options chose.
    {codeJis, codeSjis, {jisToSjis, jisToSjisSpan}},
    {codeJis, codeEuc, {jisToEuc, jisToEucSpan}},
    {codeJis, codeJis, {jisToJis, jisToJisSpan}},
    {codeJis, codeUtf8, {jisToUtf8, jisToUtf8Span}},
    {codeJis, codeUtf16Little, {jisToUtf16le, jisToUtf16leSpan}},
    {codeJis, codeUtf16Big, {jisToUtf16be, jisToUtf16beSpan}},

    {codeUtf8, codeSjis, {utf8ToSjis, utf8ToSjisSpan}},
    {codeUtf8, codeEuc, {utf8ToEuc, utf8ToEucSpan}},
    {codeUtf8, codeJis, {utf8ToJis, utf8ToJisSpan}},
    {codeUtf8, codeUtf8, {utf8ToMarkedUtf8, utf8ToMarkedUtf8Span}},
    {codeUtf8, codeUtf16Little, {utf8ToUtf16le, utf8ToUtf16leSpan}},
    {codeUtf8, codeUtf16Big, {utf8ToUtf16be, utf8ToUtf16beSpan}},

    {codeUtf16Little, codeSjis, {utf16leToSjis, utf16leToSjisSpan}},
    {codeUtf16Little, codeEuc, {utf16leToEuc, utf16leToEucSpan}},
    {codeUtf16Little, codeJis, {utf16leToJis, utf16leToJisSpan}},
    {codeUtf16Little, codeUtf8, {utf16leToUtf8, utf16leToUtf8Span}},
    {codeUtf16Little, codeUtf16Little, {utf16leToUtf16le, utf16leToUtf16leSpan}},
    {codeUtf16Little, codeUtf16Big, {utf16leToUtf16be, utf16leToUtf16beSpan}},

    {codeUtf16Big, codeSjis, {utf16beToSjis, utf16beToSjisSpan}},
    {codeUtf16Big, codeEuc, {utf16beToEuc, utf16beToEucSpan}},
    {codeUtf16Big, codeJis, {utf16beToJis, utf16beToJisSpan}},
    {codeUtf16Big, codeUtf8, {utf16beToUtf8, utf16beToUtf8Span}},
    {codeUtf16Big, codeUtf16Little, {utf16beToUtf16le, utf16beToUtf16leSpan}},
    {codeUtf16Big, codeUtf16Big, {utf16beToUtf16be, utf16beToUtf16beSpan}},

    // 7-bit text is not UTF-16: it is written as UTF-16 like any other text, as UTF-8 would be.
    {codeUndetermined, codeUtf16Little, {utf8ToUtf16le, utf8ToUtf16leSpan}},
    {codeUndetermined, codeUtf16Big, {utf8ToUtf16be, utf8ToUtf16beSpan}},
};

// Each pair once: a second entry would never be looked at.
static_assert([] {
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        for (std::size_t j = i + 1; j < std::size(entries); ++j) {
            if (entries[i].inputCode == entries[j].inputCode && entries[i].outputCode == entries[j].outputCode)
                return false;
        }
    }
    return true;
}());

// Each entry is read at compile time into a constant, so a lookup compares the codes as
// constants and takes the converters as direct addresses: the table is never kept as data (its
// pointers would be data the loader writes).
template <std::size_t index>
bool takeEntryIf(bool matches, PairEntry& found) {
    constexpr PairEntry entry = entries[index];
    if (matches) found = entry;
    return matches;
}
template <std::size_t... index>
bool entryAt(std::size_t wanted, PairEntry& found, std::index_sequence<index...>) {
    return (takeEntryIf<index>(index == wanted, found) || ...);
}
template <std::size_t... index>
bool entryOfPair(std::uint8_t inputCode, std::uint8_t outputCode, PairEntry& found, std::index_sequence<index...>) {
    return (
        takeEntryIf<index>(entries[index].inputCode == inputCode && entries[index].outputCode == outputCode, found) ||
        ...);
}
constexpr auto everyEntry = std::make_index_sequence<std::size(entries)>{};

}  // namespace

std::size_t pairCount() { return std::size(entries); }

PairEntry pairEntry(std::size_t index) {
    PairEntry found{};
    entryAt(index, found, everyEntry);
    return found;
}

PairConverter converterForPair(std::uint8_t inputCode, std::uint8_t outputCode) {
    PairEntry found{};
    if (!entryOfPair(inputCode, outputCode, found, everyEntry)) return {};
    return found.converter;
}

}  // namespace xel
