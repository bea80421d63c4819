/*
 * Runs detectBinary and detectNewline over tables of named byte vectors and compares the numbers
 * they return. Small builders make the inputs, so that a case can put a byte exactly on one side
 * of a limit. For detectBinary the length matters twice: the share of binary controls is taken
 * from the first 256 bytes, and a short text is also binary by single signs such as BEL or DEL.
 * For detectNewline the first newline decides, and a flag tells whether more data may follow.
 */
#include "detect/binary_and_newline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace xel;
using Bytes = std::vector<std::uint8_t>;

// size bytes of "a" with a NUL at each of the given positions.
Bytes withNuls(std::size_t size, const std::vector<std::size_t>& nulPositions) {
    // The positions must be below size, since operator[] does not check them.
    Bytes bytes(size, 'a');
    for (std::size_t p : nulPositions) bytes[p] = 0x00;
    return bytes;
}

// Consecutive positions from first on: positions(241, 15) is 241 to 255, the last 15 places in the
// first 256 bytes.
std::vector<std::size_t> positions(std::size_t first, std::size_t howMany) {
    std::vector<std::size_t> result;
    for (std::size_t i = 0; i < howMany; ++i) result.push_back(first + i);
    return result;
}

// A string made from a literal ends at its first NUL, so cases with NULs use withNuls or a byte
// list.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes endingWith(std::size_t size, const Bytes& tail) {
    // The tail must not be longer than size: the subtraction is unsigned and would wrap to a huge
    // length.
    Bytes bytes(size - tail.size(), 'A');
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

struct BinaryCase {
    const char* name;
    Bytes bytes;
    int expected;
};

// The limit is the size, at most 256, divided by 16 and rounded down, and at least one control is
// needed. So 31 bytes give a limit of 1 and one NUL is enough, 32 bytes give 2, and 100 bytes give
// 6, where five NULs still pass as text.
TEST(DetectBinary, OneInSixteenOfTheFirst256Bytes) {
    const std::vector<BinaryCase> cases = {
        {"empty", {}, 0},
        {"one byte of text", {'A'}, 0},
        {"one NUL alone", {0x00}, 1},
        {"16 bytes, one NUL", withNuls(16, {7}), 1},
        {"31 bytes, one NUL", withNuls(31, {30}), 1},
        {"32 bytes, one NUL", withNuls(32, {0}), 0},
        {"32 bytes, two NULs", withNuls(32, {0, 31}), 1},
        {"100 bytes, five NULs", withNuls(100, positions(10, 5)), 0},
        {"100 bytes, six NULs", withNuls(100, positions(10, 6)), 1},
        {"256 bytes, 15 NULs", withNuls(256, positions(241, 15)), 0},
        {"256 bytes, 16 NULs", withNuls(256, positions(240, 16)), 1},
        {"300 bytes, 16 NULs in the first 256", withNuls(300, positions(200, 16)), 1},
        {"300 bytes, 15 NULs in the first 256", withNuls(300, positions(200, 15)), 0},
        {"300 bytes, 15 NULs in the first 256 and more after",
         withNuls(300,
                  [] {
                      // 15 NULs at 241 to 255 and 44 more behind them. Counted over the whole 300
                      // bytes, 59 would be far above the limit; within the first 256 they stay one
                      // short of 16.
                      auto p = positions(241, 15);
                      for (std::size_t i = 256; i < 300; ++i) p.push_back(i);
                      return p;
                  }()),
         0},
        {"form feed and vertical tab count",
         [] {
             // Two controls in 32 bytes just reach the limit of 2, so the case fails if either one
             // stops counting.
             Bytes b = withNuls(32, {});
             b[1] = 0x0C;
             b[3] = 0x0B;
             return b;
         }(),
         1},
        {"text controls never count",
         endingWith(300, Bytes{0x07, 0x08, 0x09, 0x0A, 0x0D, 0x0E, 0x0F, 0x1A, 0x1B, 0x07, 0x08, 0x09, 0x0A, 0x0D, 0x0E,
                               0x0F, 0x1A, 0x1B}),
         0},
        {"DEL and high bytes never count",
         endingWith(300, Bytes{0x7F, 0x80, 0x88, 0x9F, 0xA0, 0xA4, 0xA2, 0xE0, 0xFD, 0xFE, 0xFF, 0x7F}), 0},
        // A whole short file: what no text shows.
        {"short text controls but BEL", Bytes{0x08, 0x09, 0x0A, 0x0D, 0x0E, 0x0F, 0x1B, 0x1A}, 0},
        {"short, BEL", text("ring\a\n"), 1},
        {"short, DEL",
         text("\x7f"
              "ELF"),
         1},
        {"short, a byte after ^Z", text("memo\x1a\n"), 1},
        {"short, SO beside a Shift-JIS pair", Bytes{0x88, 0x9F, 0x0E, '5'}, 1},
        {"short, SO and SI in 7-bit text", Bytes{'a', 0x0E, '1', 0x0F}, 0},
        {"short, ^Z at the end", text("memo\n\x1a\x1a"), 0},
        {"short, PNG signature", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A}, 1},
        {"short, no code reads it", Bytes{0xCB, 0x4A, 0x94, 0x58, 0x36, 0x9E}, 1},
        {"short Shift-JIS ending in a cut pair", Bytes{'a', 0x88, 0x9F, 0x88}, 1},
        {"short Shift-JIS", Bytes{'a', 0x88, 0x9F, 0xB1}, 0},
        {"short EUC", Bytes{'a', 0xA4, 0xA2, 0x8E, 0xB1}, 0},
        {"short EUC that keeps a Shift-JIS pair after 8F", Bytes{0x8F, 0xF0, 0x40, '\n'}, 0},
        {"short UTF-8", text("caf\xC3\xA9\n"), 0},
        {"short text with a character of an empty row", Bytes{0x88, 0x9F, 0x85, 0x40, '\n'}, 0},
        {"longer unreadable bytes are for the count", endingWith(257, Bytes{0xCB, 0x4A, 0x94, 0x58, 0x36, 0x9E}), 0},
    };
    for (const BinaryCase& c : cases) {
        EXPECT_EQ(detectBinary(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())), c.expected) << c.name;
    }
}

TEST(DetectBinary, EveryBinaryControlCountsAlone) {
    for (int b = 0; b < 0x20; ++b) {
        const Bytes one = {static_cast<std::uint8_t>(b)};
        const bool textControl = b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x0E ||
                                 b == 0x0F || b == 0x1A || b == 0x1B;
        // BEL alone makes a short file binary too.
        EXPECT_EQ(detectBinary(one.data(), 1), textControl && b != 0x07 ? 0 : 1) << "byte " << b;
    }
}

struct NewlineCase {
    const char* name;
    Bytes bytes;
    int expected;
    bool continued = false;  // a full block that the next block may continue
};

// The first newline decides: A LF CR gives 2, and CR CR LF gives 3 because the byte after the
// first CR is no LF. A CR in the last place is 3 when the text ends there, but 0 in a continued
// block, since an LF at the start of the next block would make it CR LF.
TEST(DetectNewline, KindOfTheFirstNewline) {
    const std::vector<NewlineCase> cases = {
        {"empty", {}, 0},
        {"no newline", text("no newline here"), 0},
        {"LF", text("A\nB"), 2},
        {"CR LF", text("A\r\nB"), 1},
        {"CR", text("A\rB"), 3},
        {"LF before CR", text("A\n\r"), 2},
        {"CR before CR LF", text("A\r\r\n"), 3},
        {"CR LF at the start", text("\r\nA\n"), 1},
        {"LF alone", text("\n"), 2},
        {"CR ends a short file", text("A\r"), 3},
        {"CR alone", text("\r"), 3},
        {"CR ends a full block", endingWith(32768, {0x0D}), 0, true},
        {"CR ends a block one short of full", endingWith(32767, {0x0D}), 3},
        {"CR ends a full buffer that nothing continues", endingWith(32768, {0x0D}), 3},
        {"CR LF ends a full block", endingWith(32768, {0x0D, 0x0A}), 1, true},
        {"full block without newline", Bytes(32768, 'A'), 0, true},
    };
    for (const NewlineCase& c : cases) {
        EXPECT_EQ(detectNewline(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), c.continued), c.expected)
            << c.name;
    }
}

}  // namespace
