// What has arrived of a buffer settles the code only where the whole buffer decides the same,
// whatever follows and whatever the range; and it settles at once for a sign only one code gives.
#include "detect/code_decision.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "detect/test_bytes.h"
#include "driver/run_settings.h"
#include "support/settings_for_tests.h"

namespace {

// The detection carry of the text under test, and the policy the run's settings give.
xel::DetectionCarry fileCarry;
xel::DetectionPolicy policy() { return {xel::runSettings.outputToStdout != 0}; }

}  // namespace

namespace {

using namespace xel;
using namespace xel::test;

bool sameCarry(const DetectionCarry& a, const DetectionCarry& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Random text of the pieces detection tells apart: ASCII, Shift-JIS and EUC pairs and kana, pairs
// both codes produce, JIS escapes, UTF-8 and bytes that belong to nothing.
Bytes randomText(std::mt19937& random, std::size_t pieces) {
    static const Bytes kinds[] = {
        text("plain text "), {'\n'},       {0x88, 0x9F}, {0x82, 0xA0},     {0xB1},      {0xB1, 0xB2},     {0xB0, 0xA1},
        {0x8E, 0xB1},        {0xE0, 0xA1}, {0xFD},       {0x1B, '$', 'B'}, {0x1B, 'K'}, {0x1B, '(', 'B'}, {0x1B},
        {0xE4, 0xBA, 0x9C},  {0xC2, 0xA9}, {0x80},       {0xFF},           {0x81},      {0xE0},           {0x8E, 0x40},
        {0xE0, 0x40},        {0xFE}};
    Bytes result;
    for (std::size_t i = 0; i < pieces; ++i) {
        const Bytes& kind = kinds[random() % std::size(kinds)];
        // Long runs of ASCII put signs beyond the kana look-ahead.
        const std::size_t times = kind.size() > 8 ? random() % 40 : 1;
        for (std::size_t t = 0; t < times; ++t) result.insert(result.end(), kind.begin(), kind.end());
    }
    return result;
}

TEST(SettledCode, IsWhatTheWholeBufferDecidesOrNothing) {
    std::mt19937 random(7);
    int settledEarly = 0;
    for (const std::uint8_t toStdout : {std::uint8_t{1}, std::uint8_t{0}}) {
        settingsForTests().outputToStdout = toStdout;
        for (int trial = 0; trial < 1500; ++trial) {
            fileCarry = xel::DetectionCarry{};
            CodeSearch search{fileCarry, policy()};
            // Sometimes a buffer before, which leaves a sequence cut or a code found.
            if (trial % 3 == 0) {
                const Bytes before = randomText(random, 2);
                if (searchCode(search, before.data(), static_cast<std::uint32_t>(before.size()), SearchRange::goesOn) !=
                    codeUndetermined) {
                    continue;
                }
            }
            const Bytes buffer = randomText(random, 1 + random() % 60);
            const auto size = static_cast<std::uint32_t>(buffer.size());
            const DetectionCarry carry = fileCarry;
            KanjiCode whole[2];
            for (const SearchRange range : {SearchRange::goesOn, SearchRange::endsHere}) {
                CodeSearch copy = search;
                fileCarry = carry;
                whole[range == SearchRange::endsHere] = searchCode(copy, buffer.data(), size, range);
            }
            fileCarry = carry;
            for (std::uint32_t length = 0; length <= size; ++length) {
                const KanjiCode settled = settledCode(search, buffer.data(), length);
                ASSERT_TRUE(sameCarry(fileCarry, carry)) << "the carry changed";
                if (settled == codeUndetermined) continue;
                SCOPED_TRACE(::testing::Message() << "trial " << trial << ", " << length << " of " << size);
                EXPECT_EQ(settled, whole[0]);
                EXPECT_EQ(settled, whole[1]);
                if (length < size) ++settledEarly;
            }
        }
    }
    EXPECT_GT(settledEarly, 0);
    settingsForTests().outputToStdout = 0;
}

TEST(SettledCode, SignsSettleAtOnceAndAmbiguityWaits) {
    settingsForTests().outputToStdout = 1;
    struct Case {
        const char* name;
        Bytes arrived;
        KanjiCode settled;
    };
    const Case cases[] = {
        {"a Shift-JIS kanji", join({text("abc "), {0x88, 0x9F}}), codeSjis},
        {"a JIS escape after a byte UTF-8 has not", {0x80, 0x1B, '$', 'B'}, codeJis},
        {"JIS of seven bits, which UTF-8 may still claim", {0x1B, '$', 'B', '0', '!'}, codeUndetermined},
        {"UTF-8, which the rest of the buffer may undo", {0xE4, 0xBA, 0x9C}, codeUndetermined},
        {"a pair both codes produce", {0xE0, 0xA1, ' '}, codeUndetermined},
        {"EUC kana whose look-ahead has not all come", {0xB1, 0xB2, ' '}, codeUndetermined},
        // Without a sign in their look-ahead, two kana-range bytes are left to the buffer's end.
        {"kana-range bytes with no sign after them", join({{0xB1, 0xB2}, Bytes(300, ' ')}), codeUndetermined},
        {"EUC kana with a sign in their look-ahead", join({{0xB1, 0xB2, ' ', 0xE0, 0xA1}, Bytes(300, ' ')}), codeEuc},
        {"a sign after kana-range bytes whose look-ahead is cut", {0xB1, 0xB2, ' ', 0x8E, 0x40}, codeUndetermined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fileCarry = xel::DetectionCarry{};
        EXPECT_EQ(settledCode(CodeSearch{fileCarry, policy()}, c.arrived.data(),
                              static_cast<std::uint32_t>(c.arrived.size())),
                  c.settled);
    }
    settingsForTests().outputToStdout = 0;
}

}  // namespace
