// Detection against the plain rules on generated input cut into buffers at random places: the
// same result for every buffer, the same carry after every buffer that leaves it open, and the
// same end of the text. And against the rules as they landed: whatever those decided by a
// decisive sequence keeps its verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "convert/conversion_harness.h"
#include "detect/kanji_detection.h"
#include "driver/run_settings.h"
#include "properties/generated_text.h"
#include "properties/reference_detection.h"
#include "support/settings_for_tests.h"

namespace {

// The detection carry of the text under test, and the policy the run's settings give.
xel::DetectionCarry fileCarry;
xel::DetectionPolicy policy() { return {xel::runSettings.outputToStdout != 0}; }

}  // namespace

namespace xel::testing {
namespace {

const Bytes detectionTokens[] = {
    {0x1B},
    {'$'},
    {'B'},
    {'@'},
    {'K'},
    {0x1B, '$', 'B'},
    {0x1B, 'K'},
    {0x1B, '(', 'B'},
    {0x8E},
    {0x88},
    {0x9F},
    {0x40},
    {0xA0},
    {0xA4, 0xA2},
    {0xE0},
    {0xE0, 0xA1},
    {0xFD},
    {0xFF},
    {0x80},
    {0x0A},
    {0x8E, 0xB1},
    {0xB1},
    {0xB0, 0xA1},
    {0x0E},
    {0x0F},
    {0x0E, 0x31, 0x0F},
    {0x1B, '(', 'I'},
    {0x8F},
    {0xF5, 0xA1},
    {0x85, 0x40},
    {0xFC, 0x50},
    {0xDE},
    {0xA4},
};

// The result has at least length bytes and may run two over, since a three-byte token is added
// whole.
Bytes detectionSoup(TextGenerator& generator, std::size_t length) {
    Bytes out;
    while (out.size() < length) {
        if (generator.below(3) != 0) {
            const Bytes& token = detectionTokens[generator.below(sizeof detectionTokens / sizeof detectionTokens[0])];
            out.insert(out.end(), token.begin(), token.end());
        } else if (generator.below(2) == 0) {
            out.push_back(static_cast<std::uint8_t>(generator.below(0x80)));  // runs that decide nothing
        } else {
            out.push_back(generator.inRange(0x80, 0xFF));
        }
    }
    return out;
}

TEST(ReferenceDetection, EveryBufferGivesWhatThePlainRulesGive) {
    TextGenerator generator(99);
    int decided[7] = {};
    int keptVerdicts = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = 1 + generator.below(round % 10 == 0 ? 1200 : 40);
        Bytes input = generator.below(4) == 0 ? generator.anyBytes(size) : detectionSoup(generator, size);
        if (round % 8 == 0) {
            // A kana pair, then about as many bytes that decide nothing as the look-ahead reads.
            Bytes probe = {generator.inRange(0xA1, 0xDF), generator.inRange(0xA1, 0xDF)};
            for (std::uint32_t n = 250 + generator.below(12); n > 0; --n)
                probe.push_back(generator.inRange(0x20, 0x7E));
            input.insert(input.begin(), probe.begin(), probe.end());
        }
        const bool toStdout = generator.below(2) == 0;
        settingsForTests().outputToStdout = toStdout ? 1 : 0;
        fileCarry = xel::DetectionCarry{};
        reference::Carry carry;
        reference::landed::Carry landedCarry;
        bool landedDone = false;
        std::size_t start = 0;
        std::uint8_t got = 0;
        while (start < input.size()) {
            const std::size_t piece =
                std::min<std::size_t>(input.size() - start, 1 + generator.below(size < 40 ? 6 : 600));
            const Bytes buffer(input.begin() + static_cast<std::ptrdiff_t>(start),
                               input.begin() + static_cast<std::ptrdiff_t>(start + piece));
            start += piece;
            const std::uint8_t expected = reference::detect(carry, buffer.data(), buffer.size(), toStdout);
            got = detectKanjiCode(fileCarry, policy(), buffer.data(), static_cast<std::uint32_t>(buffer.size()));
            ASSERT_EQ(got, expected) << toHex(input) << "\nbuffer " << toHex(buffer);
            if (!landedDone) {
                bool decisive = false;
                const std::uint8_t landed =
                    reference::landed::detect(landedCarry, buffer.data(), buffer.size(), toStdout, decisive);
                if (decisive) {
                    ++keptVerdicts;
                    ASSERT_EQ(got, landed) << "a decisive verdict changed: " << toHex(input);
                }
                landedDone = landed != 0;
            }
            if (got != 0) {
                ++decided[got];
                break;
            }
            const DetectionCarry& real = fileCarry;
            const auto carries = [](const auto& c) {
                return std::vector<int>{c.pendingState, c.ambiguityFlags, c.sjisLead, c.eucBytesNeeded,
                                        c.eucLead,      c.readings,       c.shiftRun};
            };
            ASSERT_EQ(carries(real), carries(carry)) << toHex(input) << "\nbuffer " << toHex(buffer);
        }
        if (got == 0) {
            for (const bool textEnds : {false, true}) {
                const std::uint8_t ended = endKanjiDetection(fileCarry, policy(), textEnds);
                ASSERT_EQ(ended, reference::endOfText(carry, textEnds, toStdout)) << toHex(input);
                ++decided[ended];
            }
        }
    }
    settingsForTests() = RunSettings{};
    // The inputs reach every result.
    for (const int result : {1, 2, 3, 6}) EXPECT_GT(decided[result], 20) << result;
    EXPECT_GT(keptVerdicts, 1000);
}

}  // namespace
}  // namespace xel::testing
