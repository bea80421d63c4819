// Seeded generators of Japanese text in each code, for properties that must hold on every text
// of a kind. The engine is mt19937 with its raw output reduced by modulo, so a seed gives the
// same text with every standard library.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/jis_tables.h"

namespace xel::testing {

using Bytes = std::vector<std::uint8_t>;

// The characters of each code that come back whole through UTF-8: the pointers that are the
// choice of their own code point (no twin that the code prefers), from the index tables.
struct RoundTripPointers {
    std::vector<std::uint16_t> sjis;     // rows 1-120, the user-defined area included
    std::vector<std::uint16_t> euc;      // rows 1-94 of JIS X 0208, which JIS holds too
    std::vector<std::uint16_t> jis0212;  // rows 1-94 of JIS X 0212, for EUC's 8F
};

inline const RoundTripPointers& roundTripPointers() {
    static const RoundTripPointers pointers = [] {
        RoundTripPointers found;
        for (std::uint16_t p = 0; p < sjisPointerCount; ++p) {
            const std::uint16_t codePoint = jis0208CodePoints[p];
            if (codePoint == 0) continue;
            if (sjisPointerOf(codePoint) == p) found.sjis.push_back(p);
            if (p < eucPointerCount && eucPointerOf(codePoint) == p) found.euc.push_back(p);
        }
        for (std::uint16_t p = 0; p < eucPointerCount; ++p) {
            const std::uint16_t codePoint = jis0212CodePoints[p];
            if (codePoint != 0 && eucPointerOf(codePoint) == (p | jis0212Flag)) found.jis0212.push_back(p);
        }
        return found;
    }();
    return pointers;
}

// A code point of the Basic Multilingual Plane as UTF-8.
inline void appendUtf8(Bytes& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<std::uint8_t>(codePoint));
    } else if (codePoint < 0x800) {
        out.insert(out.end(), {static_cast<std::uint8_t>(0xC0 | codePoint >> 6),
                               static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F))});
    } else {
        out.insert(out.end(), {static_cast<std::uint8_t>(0xE0 | codePoint >> 12),
                               static_cast<std::uint8_t>(0x80 | ((codePoint >> 6) & 0x3F)),
                               static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F))});
    }
}

class TextGenerator {
public:
    explicit TextGenerator(std::uint32_t seed) : engine_(seed) {}

    std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(engine_() % bound); }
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
            if (kind == 0)
                out.push_back(plainAscii());
            else if (kind == 1)
                sjisPair(out);
            else
                out.push_back(inRange(0xA1, 0xDF));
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

    // Text that comes back byte for byte through UTF-8: ASCII (ESC, SO and SI included), the
    // characters of roundTripPointers, half-width katakana, and 80h.
    Bytes sjisThroughUtf8(std::size_t length) {
        const auto& pairs = roundTripPointers().sjis;
        return runsOf(length, 4, [this, &pairs](std::uint32_t kind, Bytes& out) {
            if (kind == 0) {
                out.push_back(static_cast<std::uint8_t>(below(0x80)));
            } else if (kind == 1) {
                const BytePair pair = sjisPairOf(pairs[below(static_cast<std::uint32_t>(pairs.size()))]);
                out.insert(out.end(), {pair.first, pair.second});
            } else if (kind == 2) {
                out.push_back(inRange(0xA1, 0xDF));
            } else {
                out.push_back(below(8) == 0 ? 0x80 : plainAscii());
            }
        });
    }

    // The same for EUC: pairs, 8F and a pair of JIS X 0212, 8F and a Shift-JIS pair of the
    // user-defined area, and kana after 8E. With jisOnly, what JIS holds: ASCII, pairs and kana.
    Bytes eucThroughUtf8(std::size_t length, bool jisOnly = false) {
        const auto& pairs = roundTripPointers().euc;
        const auto& supplement = roundTripPointers().jis0212;
        return runsOf(length, jisOnly ? 3 : 5, [&](std::uint32_t kind, Bytes& out) {
            if (kind == 0) {
                out.push_back(jisOnly ? plainAscii() : static_cast<std::uint8_t>(below(0x80)));
            } else if (kind == 1) {
                const BytePair pair = eucPairOf(pairs[below(static_cast<std::uint32_t>(pairs.size()))]);
                out.insert(out.end(), {pair.first, pair.second});
            } else if (kind == 2) {
                out.insert(out.end(), {0x8E, inRange(0xA1, 0xDF)});
            } else if (kind == 3) {
                const BytePair pair = eucPairOf(supplement[below(static_cast<std::uint32_t>(supplement.size()))]);
                out.insert(out.end(), {0x8F, pair.first, pair.second});
            } else {
                const BytePair pair = sjisPairOf(static_cast<std::uint16_t>(userDefinedFirst + below(1880)));
                out.insert(out.end(), {0x8F, pair.first, pair.second});
            }
        });
    }

    // UTF-8 made of characters that the code can hold and that read back as themselves: ASCII,
    // half-width katakana, and the code points of the index tables (with U+0080 and the
    // user-defined area for Shift-JIS, JIS X 0212 and the user-defined area for EUC).
    Bytes utf8Holdable(std::size_t length, std::uint8_t code) {
        return runsOf(length, 4, [this, code](std::uint32_t kind, Bytes& out) {
            std::uint32_t codePoint;
            if (kind == 0) {
                codePoint = code == codeForJis ? plainAscii() : below(0x80);
            } else if (kind == 1) {
                codePoint = 0xFF61 + below(63);
            } else if (kind == 2 || code == codeForJis) {
                const auto& pointers = code == codeForSjis ? roundTripPointers().sjis : roundTripPointers().euc;
                codePoint = jis0208CodePoints[pointers[below(static_cast<std::uint32_t>(pointers.size()))]];
            } else if (code == codeForSjis) {
                codePoint = below(4) == 0 ? 0x80 : 0xE000 + below(1880);
            } else {
                const auto& supplement = roundTripPointers().jis0212;
                codePoint = below(2)
                                ? 0xE000 + below(1880)
                                : jis0212CodePoints[supplement[below(static_cast<std::uint32_t>(supplement.size()))]];
            }
            appendUtf8(out, codePoint);
        });
    }
    static constexpr std::uint8_t codeForSjis = 1, codeForEuc = 2, codeForJis = 3;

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
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at " << at << "\n  actual:   " << window(actual)
                                         << "\n  expected: " << window(expected);
}

}  // namespace xel::testing
