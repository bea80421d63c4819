// The generated tables still say what the index files in data/whatwg/ say: every pointer's code
// point, and for every code point of the Basic Multilingual Plane the pointer that each code
// chooses, worked out here again from the files as they are read at test time.
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "convert/jis_tables.h"
#include "convert/sjis_byte_tests.h"

namespace xel::testing {
namespace {

std::map<std::uint32_t, std::uint32_t> readIndex(const std::string& name) {
    std::ifstream file(std::string(XEL_SOURCE_DIR) + "/data/whatwg/" + name);
    std::map<std::uint32_t, std::uint32_t> pointers;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::uint32_t pointer;
        std::string codePoint;
        fields >> pointer >> codePoint;
        pointers[pointer] = static_cast<std::uint32_t>(std::stoul(codePoint, nullptr, 16));
    }
    return pointers;
}

class JisTablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        jis0208 = readIndex("index-jis0208.txt");
        jis0212 = readIndex("index-jis0212.txt");
    }
    static std::map<std::uint32_t, std::uint32_t> jis0208;
    static std::map<std::uint32_t, std::uint32_t> jis0212;
};

std::map<std::uint32_t, std::uint32_t> JisTablesTest::jis0208;
std::map<std::uint32_t, std::uint32_t> JisTablesTest::jis0212;

TEST_F(JisTablesTest, EveryPointerHasTheCodePointOfTheIndex) {
    ASSERT_EQ(jis0208.size(), 7724u) << "index-jis0208.txt not found or not whole";
    ASSERT_EQ(jis0212.size(), 6067u) << "index-jis0212.txt not found or not whole";
    for (std::uint32_t pointer = 0; pointer < sjisPointerCount; ++pointer) {
        std::uint32_t expected = jis0208.count(pointer) ? jis0208.at(pointer) : 0;
        if (pointer >= userDefinedFirst && pointer <= userDefinedLast) expected = 0xE000 + pointer - userDefinedFirst;
        ASSERT_EQ(jis0208CodePoints[pointer], expected) << "jis0208 pointer " << pointer;
    }
    for (std::uint32_t pointer = 0; pointer < eucPointerCount; ++pointer) {
        ASSERT_EQ(jis0212CodePoints[pointer], jis0212.count(pointer) ? jis0212.at(pointer) : 0)
            << "jis0212 pointer " << pointer;
    }
}

TEST_F(JisTablesTest, EveryCodePointHasThePointerEachCodeChooses) {
    // The first pointer of each code point: of all, and outside the NEC-selected IBM extensions.
    std::map<std::uint32_t, std::uint32_t> firstOfAll, firstForSjis, firstIn0212;
    for (const auto& [pointer, codePoint] : jis0208) {
        firstOfAll.emplace(codePoint, pointer);
        if (pointer < 8272 || pointer > 8835) firstForSjis.emplace(codePoint, pointer);
    }
    for (const auto& [pointer, codePoint] : jis0212) firstIn0212.emplace(codePoint, pointer);
    // The members of the Microsoft and JIS pairs that the index lacks, and the one it holds.
    const std::map<std::uint32_t, std::uint32_t> twins = {
        {0x301C, 0xFF5E}, {0x2016, 0x2225}, {0x2212, 0xFF0D}, {0x00A2, 0xFFE0},
        {0x00A3, 0xFFE1}, {0x00AC, 0xFFE2}, {0x2014, 0x2015},
    };
    int sjisCount = 0;
    int eucCount = 0;
    for (std::uint32_t codePoint = 0; codePoint < 0x10000; ++codePoint) {
        const std::uint32_t held = twins.count(codePoint) ? twins.at(codePoint) : codePoint;
        const bool userDefined = codePoint >= 0xE000 && codePoint <= 0xE757;
        std::uint32_t sjis = noPointer;
        std::uint32_t euc = noPointer;
        if (userDefined) {
            sjis = euc = codePoint - 0xE000 + userDefinedFirst;
        } else {
            if (firstForSjis.count(held)) sjis = firstForSjis.at(held);
            if (firstOfAll.count(held))
                euc = firstOfAll.at(held);
            else if (firstIn0212.count(held))
                euc = firstIn0212.at(held) | jis0212Flag;
        }
        ASSERT_EQ(sjisPointerOf(codePoint), sjis) << std::hex << "U+" << codePoint;
        ASSERT_EQ(eucPointerOf(codePoint), euc) << std::hex << "U+" << codePoint;
        sjisCount += sjis != noPointer;
        eucCount += euc != noPointer;
    }
    // Every character of the index, the twins and the user-defined area; EUC adds JIS X 0212.
    std::size_t only0212 = 0;
    for (const auto& entry : firstIn0212) only0212 += firstOfAll.count(entry.first) == 0;
    EXPECT_EQ(sjisCount, static_cast<int>(firstForSjis.size() + twins.size() + 1880));
    EXPECT_EQ(eucCount, static_cast<int>(firstOfAll.size() + only0212 + twins.size() + 1880));
}

// The tables of the fast loops hold the same characters as UTF-8: by Shift-JIS pair, by pointer,
// and the pair bytes of every pointer.
TEST(DerivedTables, SameCharactersAsTheIndexTables) {
    auto utf8Of = [](std::uint32_t codePoint) -> std::uint32_t {
        if (codePoint == 0) return 0;
        if (codePoint < 0x800) return (0xC0 | codePoint >> 6) | (0x80 | (codePoint & 0x3F)) << 8 | 2u << 24;
        return (0xE0 | codePoint >> 12) | (0x80 | ((codePoint >> 6) & 0x3F)) << 8 | (0x80 | (codePoint & 0x3F)) << 16 |
               3u << 24;
    };
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            const auto l = static_cast<std::uint8_t>(lead), t = static_cast<std::uint8_t>(trail);
            const std::uint32_t expected =
                isLeadByte(l) && isTrailByte(t) ? utf8Of(jis0208CodePoints[sjisPointer(l, t)]) : 0;
            ASSERT_EQ(sjisPairUtf8[sjisPairIndex(l, t)], expected) << lead << " " << trail;
        }
    }
    auto isEucByte = [](unsigned byte) { return byte >= 0xA1 && byte <= 0xFE; };
    for (unsigned first = 0; first <= 0xFF; ++first) {
        for (unsigned second = 0; second <= 0xFF; ++second) {
            const auto f = static_cast<std::uint8_t>(first), s = static_cast<std::uint8_t>(second);
            if (first < 0x80 && isEucByte(second)) continue;  // the index of the pair first | 80h
            const std::uint32_t expected =
                isEucByte(f) && isEucByte(s) ? utf8Of(jis0208CodePoints[eucPointer(f, s)]) : 0;
            ASSERT_EQ(eucPairUtf8[eucPairIndex(f, s)], expected) << first << " " << second;
        }
    }
    for (std::uint16_t pointer = 0; pointer < eucPointerCount; ++pointer) {
        const BytePair euc = eucPairOf(pointer);
        ASSERT_EQ(eucPairBytes[pointer], euc.first | euc.second << 8);
    }
    for (std::uint16_t pointer = 0; pointer < sjisPointerCount; ++pointer) {
        const BytePair sjis = sjisPairOf(pointer);
        ASSERT_EQ(sjisPairBytes[pointer], sjis.first | sjis.second << 8);
    }
}

// The rows of the encoders' fast loops give every code point from U+0800 the pair of its pointer
// (for EUC, of JIS X 0208 alone) and nothing below U+0800, which no three-byte sequence reaches.
TEST(DerivedTables, SequenceRowsGiveThePairOfEachPointer) {
    for (std::uint32_t codePoint = 0; codePoint <= 0xFFFF; ++codePoint) {
        // The three bytes of the code point, overlong below U+0800, as a little-endian word.
        const std::uint32_t word =
            (0xE0 | codePoint >> 12) | (0x80 | ((codePoint >> 6) & 0x3F)) << 8 | (0x80 | (codePoint & 0x3F)) << 16;
        const std::uint16_t sjis = sjisSequenceCells[sjisSequenceRowStart[sequenceRowIndex(word)] + sequenceCell(word)];
        const std::uint16_t euc = eucSequenceCells[eucSequenceRowStart[sequenceRowIndex(word)] + sequenceCell(word)];
        const std::uint16_t sjisPointer = sjisPointerOf(codePoint);
        const std::uint16_t eucPointer = eucPointerOf(codePoint);
        const bool reached = codePoint >= 0x800;
        ASSERT_EQ(sjis, reached && sjisPointer != noPointer ? sjisPairBytes[sjisPointer] : 0) << codePoint;
        ASSERT_EQ(euc, reached && eucPointer < eucPointerCount ? eucPairBytes[eucPointer] : 0) << codePoint;
    }
}

// The arithmetic between pointers and bytes, at the corners of the rows.
TEST(PointerArithmetic, CornersOfTheRows) {
    struct Case {
        std::uint16_t pointer;
        std::uint8_t sjisLead, sjisTrail;
    };
    const Case cases[] = {
        {0, 0x81, 0x40},     {62, 0x81, 0x7E},    {63, 0x81, 0x80},    {187, 0x81, 0xFC},
        {188, 0x82, 0x40},   {5827, 0x9F, 0xFC},  {5828, 0xE0, 0x40},  {8836, 0xF0, 0x40},
        {10715, 0xF9, 0xFC}, {10716, 0xFA, 0x40}, {11279, 0xFC, 0xFC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer);
        EXPECT_EQ(sjisPointer(c.sjisLead, c.sjisTrail), c.pointer);
        const BytePair pair = sjisPairOf(c.pointer);
        EXPECT_EQ(pair.first, c.sjisLead);
        EXPECT_EQ(pair.second, c.sjisTrail);
    }
    EXPECT_EQ(eucPointer(0xA1, 0xA1), 0);
    EXPECT_EQ(eucPointer(0xFE, 0xFE), 8835);
    EXPECT_EQ(eucPairOf(8835).first, 0xFE);
    EXPECT_EQ(eucPairOf(95).second, 0xA2);
}

}  // namespace
}  // namespace xel::testing
