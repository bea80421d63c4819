// Detection against the plain rules on generated input cut into buffers at random places: the
// same result for every buffer, and the same carry after every buffer that leaves it open.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "convert/conversion_harness.h"
#include "detect/kanji_detection.h"
#include "driver/run_settings.h"
#include "properties/generated_text.h"
#include "properties/reference_detection.h"

namespace xel::testing {
namespace {

// Whole sequences stand beside their single bytes, so random neighbours and cuts give complete,
// broken and split ones. From a fresh start A4 A2 leads to the kana pair look-ahead, while E0 A1
// only raises an ambiguity flag.
const Bytes detectionTokens[] = {
    {0x1B}, {'$'},  {'B'},  {'@'},        {'K'},  {0x1B, '$', 'B'}, {0x1B, 'K'}, {0x1B, '(', 'B'}, {0x8E}, {0x88},
    {0x9F}, {0x40}, {0xA0}, {0xA4, 0xA2}, {0xE0}, {0xE0, 0xA1},     {0xFD},      {0xFF},           {0x80}, {0x0A},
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
    for (int round = 0; round < 3000; ++round) {
        // Every tenth round may reach 1200 bytes, enough to pass the 256-byte limit of the
        // look-ahead.
        const std::size_t size = 1 + generator.below(round % 10 == 0 ? 1200 : 40);
        Bytes input = generator.below(4) == 0 ? generator.anyBytes(size) : detectionSoup(generator, size);
        if (round % 8 == 0) {
            // A kana pair, then about as many bytes that decide nothing as the look-ahead reads.
            Bytes probe = {generator.inRange(0xA1, 0xDF), generator.inRange(0xA1, 0xDF)};
            // 250 to 261 filler bytes put what follows them on either side of the 256 bytes that
            // the look-ahead examines after the pair.
            for (std::uint32_t n = 250 + generator.below(12); n > 0; --n)
                probe.push_back(generator.inRange(0x20, 0x7E));
            input.insert(input.begin(), probe.begin(), probe.end());
        }
        // Matters when only flag 1 is raised: E0 A1 as a whole buffer gives 1 for standard output
        // and 6 otherwise.
        const bool toStdout = generator.below(2) == 0;
        runSettings.outputToStdout = toStdout ? 1 : 0;
        // Both sides must start each input with an empty carry, or a lead byte left from the last
        // round would change the first result.
        clearDetectionCarry();
        reference::Carry carry;
        std::size_t start = 0;
        while (start < input.size()) {
            const std::size_t piece =
                std::min<std::size_t>(input.size() - start, 1 + generator.below(size < 40 ? 6 : 600));
            // Each piece is copied to a vector of its own, so the bytes past its end are not the
            // next ones of the input.
            const Bytes buffer(input.begin() + static_cast<std::ptrdiff_t>(start),
                               input.begin() + static_cast<std::ptrdiff_t>(start + piece));
            start += piece;
            const std::uint8_t expected = reference::detect(carry, buffer.data(), buffer.size(), toStdout);
            const std::uint8_t got = detectKanjiCode(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
            ASSERT_EQ(got, expected) << toHex(input) << "\nbuffer " << toHex(buffer);
            // A decision ends the input. The carry is not compared then, because the plain rules
            // return without bringing pendingState up to date.
            if (got != 0) {
                ++decided[got];
                break;
            }
            ASSERT_EQ(detectionCarry.pendingState, carry.pendingState) << toHex(input) << "\nbuffer " << toHex(buffer);
            ASSERT_EQ(detectionCarry.ambiguityFlags, carry.ambiguityFlags)
                << toHex(input) << "\nbuffer " << toHex(buffer);
        }
    }
    // runSettings is shared, so the output setting changed in the loop must not reach other tests.
    runSettings = RunSettings{};
    // The inputs reach every result.
    for (const int result : {1, 2, 3, 6}) EXPECT_GT(decided[result], 20) << result;
}

}  // namespace
}  // namespace xel::testing
