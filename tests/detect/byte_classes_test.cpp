/*
 * Checks the byte predicates and utf8LeadOf against tables written out by hand. The Shift-JIS, EUC
 * and kana classes are tried at the edges of their ranges, the binary controls over 0x00 to 0x1F
 * and a few bytes above, and the UTF-8 leads over all 256 byte values.
 */
#include "detect/byte_classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using namespace xel;

// One byte may be in several classes: 0xE0 is a Shift-JIS lead, a Shift-JIS trail and an EUC byte
// at once. The table fills the fields by position, so their order must stay.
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
    // DEL is no binary control here, although detectBinary takes a short text with DEL for binary;
    // that sign is separate from this class.
    for (const std::uint8_t b : std::initializer_list<std::uint8_t>{0x20, 0x7F, 0x80, 0xFF}) {
        EXPECT_FALSE(isBinaryControl(b)) << int(b);
    }
}

// The well-formed UTF-8 sequences by lead byte, as the Unicode standard tabulates them: the
// number of bytes after the lead and the range of the first of them.
TEST(ByteClasses, Utf8LeadsOpenTheWellFormedSequences) {
    struct Row {
        int leadFrom, leadTo, continuations, low, high;
    };
    // The narrowed first ranges shut out overlong forms (E0 80, F0 80), surrogates (ED A0) and
    // values above 10FFFF (F4 90).
    const Row rows[] = {
        {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
        {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
        {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
    };
    // b is an int because a std::uint8_t would wrap from 0xFF to 0 and the loop would not end.
    for (int b = 0; b <= 0xFF; ++b) {
        const Utf8Lead lead = utf8LeadOf(static_cast<std::uint8_t>(b));
        const Row* row = nullptr;
        for (const Row& r : rows) {
            if (b >= r.leadFrom && b <= r.leadTo) row = &r;
        }
        SCOPED_TRACE(testing::Message() << "lead 0x" << std::hex << b);
        // ASCII, 80 to C1 and F5 to FF have no row. Their bounds are left unchecked, since no
        // continuation follows them.
        if (row == nullptr) {
            EXPECT_EQ(lead.continuations, 0);
            continue;
        }
        EXPECT_EQ(lead.continuations, row->continuations);
        EXPECT_EQ(lead.firstLow, row->low);
        EXPECT_EQ(lead.firstHigh, row->high);
    }
}

}  // namespace
