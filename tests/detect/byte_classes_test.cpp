/*
 * Checks the byte-range predicates at the values where their answers change, and the
 * binary-control predicate over every value below 0x20 plus four above it. The range check walks a
 * table in which a row states the expected answer of four predicates, while the control check
 * derives its expectation from a list of the controls that text may hold.
 */
#include "detect/byte_classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using namespace xel;

// The classes overlap, so a row states all four answers: 0xA1 is a Shift-JIS trail, an EUC byte
// and a kana byte at once.
struct ClassCase {
    std::uint8_t byte;
    bool sjisLead, sjisTrail, eucByte, kanaByte;
};

// The bytes on both sides of every range bound.
const std::vector<ClassCase> classBounds = {
    // byte  lead   trail  euc    kana
    {0x00, false, false, false, false}, {0x3F, false, false, false, false}, {0x40, false, true, false, false},
    {0x7E, false, true, false, false},  {0x7F, false, false, false, false}, {0x80, false, true, false, false},
    {0x81, true, true, false, false},   {0x8E, true, true, false, false},   {0x9F, true, true, false, false},
    {0xA0, false, true, false, false},  {0xA1, false, true, true, true},    {0xDF, false, true, true, true},
    {0xE0, true, true, true, false},    {0xFC, true, true, true, false},    {0xFD, false, false, true, false},
    {0xFE, false, false, true, false},  {0xFF, false, false, false, false},
};

TEST(ByteClasses, RangeBounds) {
    for (const ClassCase& c : classBounds) {
        // The conversion to int makes the byte print as a hex number; a uint8_t would go into the
        // message as a character.
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.byte));
        EXPECT_EQ(isSjisLead(c.byte), c.sjisLead);
        EXPECT_EQ(isSjisTrail(c.byte), c.sjisTrail);
        EXPECT_EQ(isEucByte(c.byte), c.eucByte);
        EXPECT_EQ(isKanaByte(c.byte), c.kanaByte);
    }
}

TEST(ByteClasses, BinaryControlsAreTheControlsTextDoesNotHold) {
    const std::vector<std::uint8_t> textControls = {0x07, 0x08, 0x09, 0x0A, 0x0D, 0x0E, 0x0F, 0x1A, 0x1B};
    for (int b = 0; b < 0x20; ++b) {
        bool isText = false;
        for (std::uint8_t t : textControls) isText = isText || t == b;
        EXPECT_EQ(isBinaryControl(static_cast<std::uint8_t>(b)), !isText) << "byte " << b;
    }
    for (const std::uint8_t b : std::initializer_list<std::uint8_t>{0x20, 0x7F, 0x80, 0xFF}) {
        EXPECT_FALSE(isBinaryControl(b)) << int(b);
    }
}

}  // namespace
