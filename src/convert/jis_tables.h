// The character tables of the WHATWG Encoding Standard (index jis0208 and index jis0212), which
// map the three legacy codes to Unicode and back, and the arithmetic between a pointer and the
// bytes of each code. A pointer is (row - 1) * 94 + (cell - 1): Shift-JIS reaches rows 1-120,
// EUC and JIS rows 1-94. The tables are generated (jis_tables.cpp, tools/generate_jis_tables.py).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "convert/pair_arithmetic.h"

namespace xel {

inline constexpr std::uint16_t sjisPointerCount = 11280;  // rows 1-120
inline constexpr std::uint16_t eucPointerCount = 8836;    // rows 1-94
inline constexpr std::uint16_t userDefinedFirst = 8836;   // Shift-JIS F040-F9FC: U+E000-U+E757
inline constexpr std::uint16_t userDefinedLast = 10715;
inline constexpr std::uint16_t ibmExtensionFirst = 10716;  // Shift-JIS FA40-FC4B
inline constexpr std::uint16_t noPointer = 0xFFFF;
inline constexpr std::uint16_t jis0212Flag = 0x8000;  // in the EUC table: a pointer of jis0212

// Pointer -> code point, 0 where the pointer has none.
extern const std::uint16_t jis0208CodePoints[sjisPointerCount];
extern const std::uint16_t jis0212CodePoints[eucPointerCount];

// The UTF-8 of each Shift-JIS pair at sjisPairIndex: the bytes little-endian, their count in
// the high byte; 0 where the two bytes are not a pair with a character, which includes every
// "lead" from 80h that is not a lead byte. The same characters as jis0208CodePoints, for the
// decoder's fast loop, which needs no test of the lead byte beyond its high bit.
extern const std::uint32_t sjisPairUtf8[0x80 * 256];
constexpr unsigned sjisPairIndex(std::uint8_t lead, std::uint8_t trail) { return ((lead & 0x7Fu) << 8) | trail; }
// The same for the EUC pairs of rows 1-94 at eucPairIndex, 0 where the two bytes are not such a
// pair with a character; the JIS pair is the EUC pair less 80h on each byte.
extern const std::uint32_t eucPairUtf8[0x80 * 256];
constexpr unsigned eucPairIndex(std::uint8_t first, std::uint8_t second) { return ((first & 0x7Fu) << 8) | second; }

// Code point -> pointer, two-level: the page of the high byte, then the low byte.
extern const std::uint8_t sjisPointerPageOf[256];
extern const std::uint16_t sjisPointerPages[][256];
extern const std::uint8_t eucPointerPageOf[256];
extern const std::uint16_t eucPointerPages[][256];

// Code point from U+0800 -> the pair bytes (the first byte low) of the same pointers, for the
// fast loops of the encoders, which read three-byte UTF-8 sequences alone, by rows of 64 code
// points: RowStart gives the index in Cells of the row of a sequence, at sequenceRowIndex of its
// first four bytes as one little-endian word; the low six bits of the third byte are added; 0
// where none. The rows below U+0800 are empty. The EUC rows hold the pairs of JIS X 0208 alone
// (pointers below 8836).
extern const std::uint16_t sjisSequenceRowStart[0x3F10];
extern const std::uint16_t sjisSequenceCells[];
extern const std::uint16_t eucSequenceRowStart[0x3F10];
extern const std::uint16_t eucSequenceCells[];
// The low four bits of the first byte and the low six of the second, where the word holds them.
constexpr std::uint32_t sequenceRowIndex(std::uint32_t word) { return word & 0x3F0Fu; }
constexpr std::uint32_t sequenceCell(std::uint32_t word) { return (word >> 16) & 0x3Fu; }

// The Shift-JIS pointer of a code point of the Basic Multilingual Plane, or noPointer.
inline std::uint16_t sjisPointerOf(std::uint32_t codePoint) {
    return sjisPointerPages[sjisPointerPageOf[codePoint >> 8]][codePoint & 0xFF];
}

// The EUC and JIS pointer: below 8836 a pointer of jis0208; 8836-10715 the user-defined area,
// which EUC writes as 8F and the Shift-JIS pair; jis0212Flag set: a pointer of jis0212; or
// noPointer.
inline std::uint16_t eucPointerOf(std::uint32_t codePoint) {
    return eucPointerPages[eucPointerPageOf[codePoint >> 8]][codePoint & 0xFF];
}

// The pointer of a Shift-JIS pair (a lead byte, and a second byte 40-7E or 80-FC).
constexpr std::uint16_t sjisPointer(std::uint8_t lead, std::uint8_t trail) {
    const unsigned leadOffset = lead < 0xA0 ? 0x81 : 0xC1;
    const unsigned trailOffset = trail < 0x7F ? 0x40 : 0x41;
    return static_cast<std::uint16_t>((lead - leadOffset) * 188 + trail - trailOffset);
}

// The pointer of an EUC pair, both bytes A1-FE; the JIS pair is the same less 80h on each byte.
constexpr std::uint16_t eucPointer(std::uint8_t first, std::uint8_t second) {
    return static_cast<std::uint16_t>((first - 0xA1) * 94 + second - 0xA1);
}

constexpr BytePair sjisPairOf(std::uint16_t pointer) {
    const unsigned lead = pointer / 188;
    const unsigned trail = pointer % 188;
    return {static_cast<std::uint8_t>(lead + (lead < 0x1F ? 0x81 : 0xC1)),
            static_cast<std::uint8_t>(trail + (trail < 0x3F ? 0x40 : 0x41))};
}

// Pointers below 8836 only.
constexpr BytePair eucPairOf(std::uint16_t pointer) {
    return {static_cast<std::uint8_t>(0xA1 + pointer / 94), static_cast<std::uint8_t>(0xA1 + pointer % 94)};
}

// The same arithmetic worked out for every pointer at compile time, the first byte low, for
// the encoders' fast loops: no division per character.
template <std::size_t count, BytePair (*pairOf)(std::uint16_t)>
constexpr std::array<std::uint16_t, count> pairBytesOfEveryPointer() {
    std::array<std::uint16_t, count> bytes{};
    for (std::size_t pointer = 0; pointer < count; ++pointer) {
        const BytePair pair = pairOf(static_cast<std::uint16_t>(pointer));
        bytes[pointer] = static_cast<std::uint16_t>(pair.first | (pair.second << 8));
    }
    return bytes;
}
inline constexpr auto sjisPairBytes = pairBytesOfEveryPointer<sjisPointerCount, sjisPairOf>();
inline constexpr auto eucPairBytes = pairBytesOfEveryPointer<eucPointerCount, eucPairOf>();

// For a Shift-JIS pair (a second byte 40-7E or 80-FC) with a lead byte F0-FC: the pointer in rows 1-94 of the same
// character when the pair is an IBM extension (FA40-FC4B), or noPointer (the user-defined area,
// and FC4C-FCFC, which hold no character).
inline std::uint16_t ibmExtensionTwin(std::uint8_t lead, std::uint8_t trail) {
    const std::uint16_t pointer = sjisPointer(lead, trail);
    if (pointer < ibmExtensionFirst || pointer >= sjisPointerCount) return noPointer;
    const std::uint16_t codePoint = jis0208CodePoints[pointer];
    return codePoint == 0 ? noPointer : eucPointerOf(codePoint);
}

}  // namespace xel
