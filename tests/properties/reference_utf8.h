// The conversions to and from UTF-8 written the plainest way, a rule a line, over a whole input
// in a vector: no blocks, no cursors, no fast paths. Each gives what /R writes, what the
// conversion writes when it stops at the first sequence it cannot convert, and whether there is
// one. The character mapping is the index tables' (tested against the index files on their own).
#pragma once
#include <cstdint>
#include <vector>

#include "convert/jis_tables.h"
#include "properties/reference_converters.h"

namespace xel::reference {

struct Utf8Result {
    Bytes replaced;  // with /R
    Bytes stopped;   // without: the output of the text before the first unconvertible sequence
    bool unconvertible = false;
};

// Collects output, and keeps what had been written when the first unconvertible sequence came.
class ResultWriter {
public:
    Bytes out;
    Utf8Result result;

    void byte(unsigned b) { out.push_back(static_cast<std::uint8_t>(b)); }
    void codePoint(std::uint32_t c) {
        if (c < 0x80) {
            byte(c);
        } else if (c < 0x800) {
            byte(0xC0 | c >> 6);
            byte(0x80 | (c & 0x3F));
        } else {
            byte(0xE0 | c >> 12);
            byte(0x80 | ((c >> 6) & 0x3F));
            byte(0x80 | (c & 0x3F));
        }
    }
    // An unconvertible sequence: stoppedOutput is what the output is when the conversion stops here.
    void unconvertible(const Bytes& stoppedOutput) {
        if (!result.unconvertible) result.stopped = stoppedOutput;
        result.unconvertible = true;
    }
    Utf8Result finish() {
        result.replaced = out;
        if (!result.unconvertible) result.stopped = out;
        return result;
    }
};

inline bool isAscii(unsigned b) { return b < 0x80; }

// Decoding: U+FFFD for each unconvertible sequence with /R.
class Decoder : public ResultWriter {
public:
    void error() {
        unconvertible(out);
        codePoint(0xFFFD);
    }
};

inline Utf8Result sjisToUtf8(const Bytes& in) {
    Decoder d;
    Reader r(in);
    while (!r.atEnd()) {
        const unsigned b = r.next();
        if (b < 0x80) {
            d.byte(b);
        } else if (b == 0x80) {
            d.codePoint(0x80);
        } else if (b >= 0xA1 && b <= 0xDF) {
            d.codePoint(0xFF61 + b - 0xA1);
        } else if (isSjisLead(b)) {
            if (r.atEnd()) {
                d.error();
                break;
            }
            const unsigned c = r.next();
            const unsigned pointer = (b - (b < 0xA0 ? 0x81 : 0xC1)) * 188 + c - (c < 0x7F ? 0x40 : 0x41);
            if (isSjisTrail(c) && jis0208CodePoints[pointer] != 0) {
                d.codePoint(jis0208CodePoints[pointer]);
            } else {
                d.error();
                if (isAscii(c)) d.byte(c);  // not part of the sequence
            }
        } else {
            d.error();
        }
    }
    return d.finish();
}

inline Utf8Result eucToUtf8(const Bytes& in) {
    Decoder d;
    Reader r(in);
    auto isEuc = [](unsigned b) { return b >= 0xA1 && b <= 0xFE; };
    // The sequence ended by byte c, which stands for itself when it is ASCII.
    auto errorBefore = [&d](unsigned c) {
        d.error();
        if (isAscii(c)) d.byte(c);
    };
    while (!r.atEnd()) {
        const unsigned b = r.next();
        if (b < 0x80) {
            d.byte(b);
            continue;
        }
        if (b != 0x8E && b != 0x8F && !isEuc(b)) {
            d.error();
            continue;
        }
        if (r.atEnd()) {
            d.error();
            break;
        }
        const unsigned c = r.next();
        if (b == 0x8E) {
            if (c >= 0xA1 && c <= 0xDF)
                d.codePoint(0xFF61 + c - 0xA1);
            else
                errorBefore(c);
        } else if (b == 0x8F) {
            if (!isEuc(c)) {
                errorBefore(c);
                continue;
            }
            if (r.atEnd()) {
                d.error();
                break;
            }
            const unsigned e = r.next();
            std::uint32_t codePoint = 0;
            if (c >= 0xF0 && c <= 0xFC && isSjisTrail(e)) {
                codePoint = jis0208CodePoints[(c - 0xC1) * 188 + e - (e < 0x7F ? 0x40 : 0x41)];
            } else if (isEuc(e)) {
                codePoint = jis0212CodePoints[(c - 0xA1) * 94 + e - 0xA1];
            }
            if (codePoint != 0)
                d.codePoint(codePoint);
            else
                errorBefore(e);
        } else {
            const std::uint32_t codePoint = isEuc(c) ? jis0208CodePoints[(b - 0xA1) * 94 + c - 0xA1] : 0;
            if (codePoint != 0)
                d.codePoint(codePoint);
            else
                errorBefore(c);
        }
    }
    return d.finish();
}

// JIS: the escapes of the JIS reader, ESC ( I, and SO and SI in 7-bit mode. An ESC that starts
// no sequence is one unconvertible sequence and the bytes after it are read again as text; so is
// a byte that cannot be the second byte of a pair and is not from 7Fh up.
inline Utf8Result jisToUtf8(const Bytes& in, bool sevenBit) {
    Decoder d;
    enum { roman, kana, kanji } mode = roman;
    bool shifted = false;
    std::size_t at = 0;
    auto has = [&](std::size_t offset) { return at + offset < in.size(); };
    while (at < in.size()) {
        const unsigned b = in[at];
        if (b == 0x1B) {
            if (has(2) && in[at + 1] == '$' && (in[at + 2] == 'B' || in[at + 2] == '@')) {
                mode = kanji, at += 3;
            } else if (has(2) && in[at + 1] == '(' && (in[at + 2] == 'J' || in[at + 2] == 'B' || in[at + 2] == 'H')) {
                mode = roman, at += 3;
            } else if (has(2) && in[at + 1] == '(' && in[at + 2] == 'I') {
                mode = kana, at += 3;
            } else if (has(1) && in[at + 1] == 'K') {
                mode = kanji, at += 2;
            } else if (has(1) && in[at + 1] == 'H') {
                mode = roman, at += 2;
            } else {
                d.error();  // the ESC alone
                at += 1;
            }
            continue;
        }
        if (mode == kanji) {
            if (b < 0x21) {
                d.byte(b);
                at += 1;
            } else if (b > 0x7E) {
                d.error();
                at += 1;
            } else if (!has(1)) {
                d.error();
                at += 1;
            } else {
                const unsigned c = in[at + 1];
                if (c >= 0x21 && c <= 0x7E && jis0208CodePoints[(b - 0x21) * 94 + c - 0x21] != 0) {
                    d.codePoint(jis0208CodePoints[(b - 0x21) * 94 + c - 0x21]);
                    at += 2;
                } else {
                    d.error();
                    at += c >= 0x21 && c != 0x1B ? 2 : 1;  // ESC and control bytes are read again
                }
            }
            continue;
        }
        at += 1;
        if (sevenBit && (b == 0x0E || b == 0x0F)) {
            shifted = b == 0x0E;
        } else if (b < 0x21) {
            d.byte(b);
        } else if (b >= 0x80) {
            if (b >= 0xA1 && b <= 0xDF)
                d.codePoint(0xFF61 + b - 0xA1);
            else
                d.error();
        } else if (mode == kana || shifted) {
            if (b <= 0x5F)
                d.codePoint(0xFF61 + b - 0x21);
            else
                d.error();
        } else {
            d.byte(b);
        }
    }
    return d.finish();
}

// UTF-8 cut into code points and maximal invalid parts (-1), a byte order mark at the start left out.
inline std::vector<std::int32_t> utf8CodePoints(const Bytes& in) {
    std::vector<std::int32_t> codePoints;
    std::size_t at = 0;
    if (in.size() >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF) at = 3;
    while (at < in.size()) {
        const unsigned b = in[at++];
        int needed = 0;
        unsigned low = 0x80, high = 0xBF;
        std::int32_t codePoint = static_cast<std::int32_t>(b);
        if (b >= 0xC2 && b <= 0xDF)
            needed = 1, codePoint = b & 0x1F;
        else if (b >= 0xE0 && b <= 0xEF)
            needed = 2, codePoint = b & 0x0F, low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
        else if (b >= 0xF0 && b <= 0xF4)
            needed = 3, codePoint = b & 0x07, low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
        else if (b >= 0x80)
            codePoint = -1;
        while (needed > 0 && codePoint >= 0) {
            if (at < in.size() && in[at] >= low && in[at] <= high) {
                codePoint = (codePoint << 6) | (in[at++] & 0x3F);
                low = 0x80, high = 0xBF;
                --needed;
            } else {
                codePoint = -1;
            }
        }
        codePoints.push_back(codePoint);
    }
    return codePoints;
}

inline Utf8Result utf8ToSjis(const Bytes& in) {
    ResultWriter w;
    for (const std::int32_t c : utf8CodePoints(in)) {
        const std::uint16_t pointer = c >= 0 && c < 0x10000 ? sjisPointerOf(static_cast<std::uint32_t>(c)) : noPointer;
        if (c >= 0 && c < 0x80) {
            w.byte(static_cast<unsigned>(c));
        } else if (pointer != noPointer) {
            w.byte(pointer / 188u + (pointer / 188 < 0x1F ? 0x81 : 0xC1));
            w.byte(pointer % 188u + (pointer % 188 < 0x3F ? 0x40 : 0x41));
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            w.byte(static_cast<unsigned>(c - 0xFF61 + 0xA1));
        } else if (c == 0x80 || c == 0xA5 || c == 0x203E) {
            w.byte(c == 0x80 ? 0x80 : c == 0xA5 ? 0x5C : 0x7E);
        } else {
            w.unconvertible(w.out);
            w.byte(0x81), w.byte(0xAC);
        }
    }
    return w.finish();
}

inline Utf8Result utf8ToEuc(const Bytes& in) {
    ResultWriter w;
    for (const std::int32_t c : utf8CodePoints(in)) {
        const std::uint16_t pointer = c >= 0 && c < 0x10000 ? eucPointerOf(static_cast<std::uint32_t>(c)) : noPointer;
        if (c >= 0 && c < 0x80) {
            w.byte(static_cast<unsigned>(c));
        } else if (pointer < 8836) {
            w.byte(0xA1 + pointer / 94), w.byte(0xA1 + pointer % 94);
        } else if (pointer != noPointer && (pointer & jis0212Flag) != 0) {
            const unsigned p = static_cast<unsigned>(pointer & ~jis0212Flag);
            w.byte(0x8F), w.byte(0xA1 + p / 94), w.byte(0xA1 + p % 94);
        } else if (pointer != noPointer) {  // the user-defined area: 8F and the Shift-JIS pair
            w.byte(0x8F);
            w.byte(pointer / 188 + 0xC1);
            w.byte(pointer % 188u + (pointer % 188 < 0x3F ? 0x40 : 0x41));
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            w.byte(0x8E), w.byte(static_cast<unsigned>(c - 0xFF61 + 0xA1));
        } else if (c == 0xA5 || c == 0x203E) {
            w.byte(c == 0xA5 ? 0x5C : 0x7E);
        } else {
            w.unconvertible(w.out);
            w.byte(0xA2), w.byte(0xAE);
        }
    }
    return w.finish();
}

inline Utf8Result utf8ToJis(const Bytes& in, const JisSettings& settings) {
    ResultWriter w;
    JisWriter jis(w.out, settings);
    for (const std::int32_t c : utf8CodePoints(in)) {
        const std::uint16_t pointer = c >= 0 && c < 0x10000 ? eucPointerOf(static_cast<std::uint32_t>(c)) : noPointer;
        if (c >= 0 && c < 0x80) {
            jis.single(static_cast<unsigned>(c));
        } else if (pointer < 8836) {
            jis.pair(0x21 + pointer / 94, 0x21 + pointer % 94);
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            jis.single(static_cast<unsigned>(c - 0xFF61 + 0xA1));
        } else if (c == 0xA5 || c == 0x203E) {
            jis.single(c == 0xA5 ? 0x5C : 0x7E);
        } else {
            // Stopped here, the output is closed as at the end of the text before.
            if (!w.result.unconvertible) {
                Bytes closed = w.out;
                JisWriter closing(closed, settings);
                closing.kanjiMode = jis.kanjiMode;
                closing.outputShifted = jis.outputShifted;
                closing.end();
                w.unconvertible(closed);
            }
            jis.pair(0x22, 0x2E);
        }
    }
    jis.end();
    return w.finish();
}

}  // namespace xel::reference
