// The arithmetic that maps one double-byte character between Shift-JIS, EUC and JIS, with no
// tables. For the rows of JIS X 0208 these are the usual mappings; bytes outside them go through
// the same steps, so that malformed input comes out in a form that the way back undoes.
#pragma once
#include <cstdint>

namespace xel {

struct BytePair {
    std::uint8_t first;
    std::uint8_t second;
};

// EUC (0xA1-0xFE, 0xA1-0xFE) to Shift-JIS. Written with selects rather than branches: the
// parity of the row changes from one character to the next in real text.
constexpr BytePair eucPairToSjis(std::uint8_t first, std::uint8_t second) {
    const unsigned row = first - 0x80u;
    const unsigned cell = second - 0x80u;
    unsigned lead = (row + 1) / 2 + 0x70;
    lead = lead > 0x9F ? lead + 0x40 : lead;
    const unsigned oddRowTrail = cell < 0x60 ? cell + 0x1F : cell + 0x20;
    const unsigned evenRowTrail = cell + 0x7E;
    const unsigned trail = (row & 1) != 0 ? oddRowTrail : evenRowTrail;
    return {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)};
}

// Shift-JIS (a lead byte and any isSjisTrail byte) to EUC. Leads 0xF0-0xFC follow the same
// arithmetic, which puts their first EUC byte at 0xFF, 0x80 or 0x81-0x98. Second bytes 0x40-0x7E
// and 0x80-0x9E fall in an odd row, 0x9F-0xFC in the even row after it.
constexpr BytePair sjisPairToEuc(std::uint8_t lead, std::uint8_t trail) {
    const unsigned evenRow = trail >= 0x9F;
    const unsigned row = (2u * lead) % 128 + 0x1F + evenRow;
    // 0x40-0x7E: trail - 0x1F; 0x80-0x9E: trail - 0x20; 0x9F-0xFC: trail - 0x7E.
    const unsigned cell = trail - 0x1Fu - (trail >= 0x80) - 0x5E * evenRow;
    return {static_cast<std::uint8_t>(row | 0x80), static_cast<std::uint8_t>(cell | 0x80)};
}

// Shift-JIS to JIS, on bytes modulo 256 and a word modulo 65536, for any second byte: a lead
// byte takes whatever byte follows it, so 0x81 0x0A gives 0x22 0x8D.
constexpr BytePair sjisPairToJis(std::uint8_t lead, std::uint8_t trail) {
    const std::uint8_t high = (2 * lead) & 0x7E;
    std::uint8_t low = static_cast<std::uint8_t>(trail - 0x80);
    low = static_cast<std::uint8_t>(low + 0x61 + (trail < 0x80));
    std::uint16_t word = static_cast<std::uint16_t>(high * 256 + low);
    word = static_cast<std::uint16_t>(word + 0xA2 * (low >= 0x80));
    word = static_cast<std::uint16_t>(word + 0x1EFF);
    return {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
}

// JIS to Shift-JIS, on bytes modulo 256 and a word modulo 65536, for any pair bytes: 0x7F 0x7F
// gives 0xF0 0x9F. Both parities are computed and the right one kept without a branch.
constexpr BytePair jisPairToSjis(std::uint8_t first, std::uint8_t second) {
    const auto base = static_cast<std::uint16_t>((first / 2) * 256 + second);
    const auto even = static_cast<std::uint16_t>(base + 0x707E);
    auto odd = static_cast<std::uint16_t>(base + 0x711F);
    // One more on the low byte alone, then one less on the word when the low byte is below 0x80.
    odd = static_cast<std::uint16_t>((odd & 0xFF00) | ((odd + 1) & 0x00FF));
    odd = static_cast<std::uint16_t>(odd - ((odd & 0xFF) < 0x80));
    const auto word = static_cast<std::uint16_t>(even + (first & 1) * static_cast<std::uint16_t>(odd - even));
    auto lead = static_cast<std::uint8_t>(word >> 8);
    lead = static_cast<std::uint8_t>(lead + 0x40 * (lead > 0x9F));
    return {lead, static_cast<std::uint8_t>(word)};
}

}  // namespace xel
