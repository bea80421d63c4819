// The conversions to and from UTF-16 by plain rules, for the fuzz target and the tests: UTF-16
// cut into code points and invalid sequences (-1: an unpaired surrogate, an odd last byte), its
// byte order mark at the start left out; the output of UTF-16 given its mark first; and the
// legacy codes reached through the plain rules of reference_utf8.h, one U+FFFD standing for each
// invalid sequence (no legacy code holds U+FFFD, so each is one geta mark there too).
#pragma once
#include <cstdint>
#include <vector>

#include "properties/reference_utf8.h"

namespace xel::reference {

inline std::vector<std::int32_t> utf16CodePoints(const Bytes& in, bool little) {
    const auto unitAt = [&](std::size_t at) {
        return little ? in[at] | (in[at + 1] << 8) : (in[at] << 8) | in[at + 1];
    };
    std::vector<std::int32_t> codePoints;
    std::size_t at = 0;
    if (in.size() >= 2 && unitAt(0) == 0xFEFF) at = 2;
    while (at + 1 < in.size()) {
        const int unit = unitAt(at);
        at += 2;
        if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < in.size() && unitAt(at) >= 0xDC00 && unitAt(at) < 0xE000) {
            codePoints.push_back(0x10000 + ((unit - 0xD800) << 10) + (unitAt(at) - 0xDC00));
            at += 2;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            codePoints.push_back(-1);
        } else {
            codePoints.push_back(unit);
        }
    }
    if (at < in.size()) codePoints.push_back(-1);
    return codePoints;
}

inline void appendUtf16(Bytes& out, std::uint32_t c, bool little) {
    const auto unit = [&](std::uint32_t u) {
        out.push_back(static_cast<std::uint8_t>(little ? u & 0xFF : u >> 8));
        out.push_back(static_cast<std::uint8_t>(little ? u >> 8 : u & 0xFF));
    };
    if (c < 0x10000) {
        unit(c);
    } else {
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

inline void appendUtf8Of(Bytes& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<std::uint8_t>(c));
    } else if (c < 0x800) {
        out.insert(out.end(), {static_cast<std::uint8_t>(0xC0 | c >> 6), static_cast<std::uint8_t>(0x80 | (c & 0x3F))});
    } else if (c < 0x10000) {
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(0xE0 | c >> 12), static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<std::uint8_t>(0x80 | (c & 0x3F))});
    } else {
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(0xF0 | c >> 18), static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F)),
                    static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)), static_cast<std::uint8_t>(0x80 | (c & 0x3F))});
    }
}

// Where the output is Unicode: the code points in the output form (UTF-8 without a mark, or
// UTF-16 with its own), each invalid one as U+FFFD, and up to the first invalid one.
struct UnicodeTarget {
    bool utf16 = true;
    bool little = true;
};

inline Utf8Result writeCodePoints(const std::vector<std::int32_t>& codePoints, UnicodeTarget target) {
    Utf8Result result;
    if (target.utf16) {
        for (const std::uint32_t c : {0xFEFFu}) {
            appendUtf16(result.replaced, c, target.little);
            appendUtf16(result.stopped, c, target.little);
        }
    }
    for (const std::int32_t c : codePoints) {
        const std::uint32_t written = c < 0 ? 0xFFFD : static_cast<std::uint32_t>(c);
        if (c < 0 && !result.unconvertible) {
            result.unconvertible = true;
        }
        for (Bytes* out : {&result.replaced, &result.stopped}) {
            if (out == &result.stopped && result.unconvertible) continue;
            if (target.utf16) {
                appendUtf16(*out, written, target.little);
            } else {
                appendUtf8Of(*out, written);
            }
        }
    }
    return result;
}

// UTF-8 of code points for the rules of reference_utf8.h, behind a mark that they leave out (so
// that a U+FEFF of the text stays a character).
inline Bytes markedUtf8(const std::vector<std::int32_t>& codePoints, bool untilInvalid) {
    Bytes utf8 = {0xEF, 0xBB, 0xBF};
    for (const std::int32_t c : codePoints) {
        if (c < 0 && untilInvalid) break;
        appendUtf8Of(utf8, c < 0 ? 0xFFFD : static_cast<std::uint32_t>(c));
    }
    return utf8;
}

// Code points into a legacy code by toLegacy, a rule of reference_utf8.h from UTF-8.
template <class ToLegacy>
Utf8Result codePointsToLegacy(const std::vector<std::int32_t>& codePoints, ToLegacy toLegacy) {
    Utf8Result result;
    result.replaced = toLegacy(markedUtf8(codePoints, false)).replaced;
    const Utf8Result prefix = toLegacy(markedUtf8(codePoints, true));
    result.stopped = prefix.stopped;
    bool invalid = false;
    for (const std::int32_t c : codePoints) invalid = invalid || c < 0;
    result.unconvertible = prefix.unconvertible || invalid;
    return result;
}

// Legacy text into UTF-16 by the rules into UTF-8 (which never write U+FEFF or a mark).
inline Utf8Result throughUtf8ToUtf16(const Utf8Result& utf8, bool little) {
    const auto encode = [little](const Bytes& text) {
        Bytes out;
        appendUtf16(out, 0xFEFF, little);
        Bytes marked = {0xEF, 0xBB, 0xBF};
        marked.insert(marked.end(), text.begin(), text.end());
        for (const std::int32_t c : utf8CodePoints(marked)) appendUtf16(out, static_cast<std::uint32_t>(c), little);
        return out;
    };
    return {encode(utf8.replaced), encode(utf8.stopped), utf8.unconvertible};
}

}  // namespace xel::reference
