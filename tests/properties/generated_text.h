// Seeded generators of Japanese text in each code, for properties that must hold on every text
// of a kind. The engine is mt19937 with its raw output reduced by modulo, so a seed gives the
// same text with every standard library.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace xel::testing {

using Bytes = std::vector<std::uint8_t>;

class TextGenerator {
public:
    explicit TextGenerator(std::uint32_t seed) : engine_(seed) {}

    std::uint32_t below(std::uint32_t bound) { return engine_() % bound; }
    std::uint8_t inRange(std::uint8_t low, std::uint8_t high) {
        return static_cast<std::uint8_t>(low + below(high - low + 1u));
    }

    // A single byte below 80h other than ESC, SO and SI: text that no JIS reader takes for a
    // sequence or a shift.
    std::uint8_t plainAscii() {
        for (;;) {
            const auto b = static_cast<std::uint8_t>(below(0x80));
            if (b != 0x1B && b != 0x0E && b != 0x0F) return b;
        }
    }

    // A valid Shift-JIS character of JIS X 0208 (leads 81h-9Fh and E0h-EFh) as two bytes.
    void sjisPair(Bytes& out) {
        const std::uint8_t lead = below(2) ? inRange(0x81, 0x9F) : inRange(0xE0, 0xEF);
        const std::uint8_t trail = below(2) ? inRange(0x40, 0x7E) : inRange(0x80, 0xFC);
        out.push_back(lead);
        out.push_back(trail);
    }

    void eucPair(Bytes& out) {
        out.push_back(inRange(0xA1, 0xFE));
        out.push_back(inRange(0xA1, 0xFE));
    }

    // Runs of pieces of one kind (0 to kinds - 1) at a time, so that kanji runs and kana
    // sections open and close often.
    template <typename Piece>
    Bytes runsOf(std::size_t length, std::uint32_t kinds, Piece piece) {
        Bytes out;
        while (out.size() < length) {
            const std::uint32_t kind = below(kinds);
            const std::uint32_t run = 1 + below(12);
            for (std::uint32_t i = 0; i < run; ++i) piece(kind, out);
        }
        return out;
    }

    // ASCII, JIS X 0208 pairs and half-width katakana, as JIS can hold them.
    Bytes validSjis(std::size_t length) {
        return runsOf(length, 3, [this](std::uint32_t kind, Bytes& out) {
            if (kind == 0) out.push_back(plainAscii());
            else if (kind == 1) sjisPair(out);
            else out.push_back(inRange(0xA1, 0xDF));
        });
    }

    Bytes validEuc(std::size_t length) {
        return runsOf(length, 3, [this](std::uint32_t kind, Bytes& out) {
            if (kind == 0) {
                out.push_back(plainAscii());
            } else if (kind == 1) {
                eucPair(out);
            } else {
                out.push_back(0x8E);
                out.push_back(inRange(0xA1, 0xDF));
            }
        });
    }

    // Shift-JIS with everything that sjisToEuc carries through in a form eucToSjis turns back:
    // any byte below 80h, valid pairs, half-width katakana, a lead byte with a byte that cannot
    // follow it, and the single bytes 80h, A0h and FDh-FFh. No lead byte F0h-FCh, and every
    // lead byte has a byte after it.
    Bytes sjisWithoutHighLeads(std::size_t length) {
        static constexpr std::uint8_t notTrails[] = {0x00, 0x0A, 0x0D, 0x1B, 0x20, 0x3F, 0x7F, 0xFD, 0xFE, 0xFF};
        static constexpr std::uint8_t singles[] = {0x80, 0xA0, 0xFD, 0xFE, 0xFF};
        return runsOf(length, 5, [this](std::uint32_t kind, Bytes& out) {
            if (kind == 0) {
                out.push_back(static_cast<std::uint8_t>(below(0x80)));
            } else if (kind == 1) {
                sjisPair(out);
            } else if (kind == 2) {
                out.push_back(inRange(0xA1, 0xDF));
            } else if (kind == 3) {
                out.push_back(below(2) ? inRange(0x81, 0x9F) : inRange(0xE0, 0xEF));
                out.push_back(notTrails[below(sizeof notTrails)]);
            } else {
                out.push_back(singles[below(sizeof singles)]);
            }
        });
    }

    Bytes anyBytes(std::size_t length) {
        Bytes out(length);
        for (auto& b : out) b = static_cast<std::uint8_t>(below(256));
        return out;
    }

private:
    std::mt19937 engine_;
};

// Sizes that keep most texts small and take some across one, two and three block boundaries.
inline const std::vector<std::size_t> textSizes = {1, 2, 3, 17, 255, 4096, 32767, 32768, 32769, 40000, 70000, 100000};

// Equal byte vectors, or a failure that shows where they first differ.
inline ::testing::AssertionResult sameBytes(const Bytes& actual, const Bytes& expected) {
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    if (at == actual.size() && at == expected.size()) return ::testing::AssertionSuccess();
    auto window = [at](const Bytes& bytes) {
        std::string text;
        const std::size_t from = at >= 8 ? at - 8 : 0;
        for (std::size_t i = from; i < bytes.size() && i < at + 8; ++i) {
            static constexpr char digits[] = "0123456789ABCDEF";
            if (i == at) text += '[';
            text += digits[bytes[i] >> 4];
            text += digits[bytes[i] & 15];
            text += i == at ? "] " : " ";
        }
        return text;
    };
    return ::testing::AssertionFailure()
           << "sizes " << actual.size() << " and " << expected.size() << ", first difference at "
           << at << "\n  actual:   " << window(actual) << "\n  expected: " << window(expected);
}

}  // namespace xel::testing
