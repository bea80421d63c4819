// The converters written the plainest way, one rule per line as the conversion rules state them:
// a whole input in a vector, no blocks, no cursors, no fast paths. The real converters must give
// the same bytes for every input, malformed input above all.
#pragma once
#include <cstdint>
#include <vector>

#include "convert/jis_tables.h"

namespace xel::reference {

using Bytes = std::vector<std::uint8_t>;

// Settings shared by the JIS writers. A zero intermediate is left out of the escape, so 0 with 'K'
// gives the two-byte ESC K.
struct JisSettings {
    bool sevenBit = false;
    std::uint8_t inIntermediate = '$', inFinal = 'B';    // ESC $ B
    std::uint8_t outIntermediate = '(', outFinal = 'J';  // ESC ( J
};

inline bool isSjisLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool isSjisTrail(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// A Shift-JIS IBM extension (FA40-FC4B): the same character's pointer in rows 1-94, from the
// index tables; -1 for every other pair.
inline int ibmExtensionPointer(unsigned s1, unsigned s2) {
    if (s1 < 0xFA || !isSjisTrail(s2)) return -1;
    // Counts 188 trails to a lead and closes two gaps: leads jump from 9F to E0, and trails skip
    // 7F. FA 40 gives 57 * 188 + 0 = 10716.
    const unsigned pointer = (s1 - 0xC1) * 188 + s2 - (s2 < 0x7F ? 0x40 : 0x41);
    // Leads FA to FC reach at most 59 * 188 + 187 = 11279, so the bound keeps a lead of FD or more
    // out of the table. A zero entry means that the pair has no character.
    if (pointer >= 11280 || jis0208CodePoints[pointer] == 0) return -1;
    return eucPointerOf(jis0208CodePoints[pointer]);
}

// Walks the input once. next() does not check for the end, so callers test atEnd() before each
// read. The vector is held by reference and must outlive the reader.
class Reader {
public:
    explicit Reader(const Bytes& in) : in_(in) {}
    bool atEnd() const { return at_ == in_.size(); }
    std::uint8_t next() { return in_[at_++]; }

private:
    const Bytes& in_;
    std::size_t at_ = 0;
};

inline Bytes sjisToEuc(const Bytes& in) {
    Bytes out;
    Reader r(in);
    while (!r.atEnd()) {
        const unsigned b = r.next();
        if (isSjisLead(b)) {
            if (r.atEnd()) {
                // A lead with nothing after it goes out as it is, without the 8F that marks a
                // pair.
                out.push_back(static_cast<std::uint8_t>(b));
                break;
            }
            const unsigned c = r.next();
            // Looked up before the test for F0 and above, which would otherwise catch these pairs
            // too and write them in the 8F form.
            const int twin = ibmExtensionPointer(b, c);
            if (twin >= 0) {
                out.push_back(static_cast<std::uint8_t>(0xA1 + twin / 94));
                out.push_back(static_cast<std::uint8_t>(0xA1 + twin % 94));
            } else if (isSjisTrail(c) && b >= 0xF0) {
                // Rows 95-120 that EUC cannot hold travel as 0x8F and the two bytes.
                out.insert(out.end(), {0x8F, static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(c)});
            } else if (isSjisTrail(c)) {
                // Each lead covers two rows, and the trail picks one: up to 9E the odd row, from
                // 9F the even one. For 88 9F, row is 0x10, e1 is 0x30 and j2 is 0x21, which gives
                // B0 A1.
                const unsigned row = (2 * b) % 128;
                unsigned e1, j2;
                if (c <= 0x7E)
                    e1 = row + 0x1F, j2 = c - 0x1F;
                else if (c <= 0x9E)
                    e1 = row + 0x1F, j2 = c - 0x20;
                else
                    e1 = row + 0x20, j2 = c - 0x7E;
                out.push_back((e1 | 0x80) & 0xFF);
                out.push_back((j2 | 0x80) & 0xFF);
            } else {
                // The second byte is used up even when it is a line end: 88 0A becomes 8F 88 0A,
                // which eucToSjis turns back into 88 0A.
                out.insert(out.end(), {0x8F, static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(c)});
            }
        } else if ((b >= 0xA1 && b <= 0xDF) || b >= 0xFD) {
            out.insert(out.end(), {0x8E, static_cast<std::uint8_t>(b)});
        } else {
            out.push_back(static_cast<std::uint8_t>(b));
        }
    }
    return out;
}

inline Bytes eucToSjis(const Bytes& in) {
    Bytes out;
    Reader r(in);
    while (!r.atEnd()) {
        const unsigned b = r.next();
        if (b >= 0xA1 && b <= 0xFE) {
            if (r.atEnd()) {
                out.push_back(static_cast<std::uint8_t>(b));
                break;
            }
            const unsigned c = r.next();
            if (c >= 0xA1 && c <= 0xFE) {
                const unsigned j1 = b - 0x80, j2 = c - 0x80;
                // Two rows share one lead. B0 A1 has j1 0x30 and j2 0x21, so s1 is 0x88 and s2 is
                // 0x9F. A lead past 9F moves up by 0x40 to start again at E0, and odd rows step
                // over trail 7F.
                unsigned s1 = (j1 + 1) / 2 + 0x70;
                if (s1 > 0x9F) s1 += 0x40;
                const unsigned s2 = (j1 % 2 == 1) ? (j2 < 0x60 ? j2 + 0x1F : j2 + 0x20) : j2 + 0x7E;
                out.push_back(static_cast<std::uint8_t>(s1));
                out.push_back(static_cast<std::uint8_t>(s2));
            } else {
                // Both bytes are consumed, so the second never starts a pair or a prefix of its
                // own: in A1 8E B1 the 8E is passed on and B1 is read as a new first byte.
                out.push_back(static_cast<std::uint8_t>(b));
                out.push_back(static_cast<std::uint8_t>(c));
            }
        } else if (b == 0x8E) {
            // A prefix at the very end writes nothing. After 8F, a single remaining byte is still
            // written.
            if (r.atEnd()) break;
            out.push_back(r.next());
        } else if (b == 0x8F) {
            if (r.atEnd()) break;
            out.push_back(r.next());
            if (r.atEnd()) break;
            out.push_back(r.next());
        } else {
            out.push_back(static_cast<std::uint8_t>(b));
        }
    }
    return out;
}

// The output side of every JIS writer: the kanji run, the SO section of 7-bit mode.
class JisWriter {
public:
    JisWriter(Bytes& out, const JisSettings& s) : out_(out), s_(s) {}
    // True while the output has an open kanji run. fromJis tracks the run in its own variable and
    // sets this one only just before end().
    bool kanjiMode = false;
    bool outputShifted = false;

    void raw(unsigned b) { out_.push_back(static_cast<std::uint8_t>(b)); }
    void kanjiIn() { escape(s_.inIntermediate, s_.inFinal); }
    void kanjiOut() { escape(s_.outIntermediate, s_.outFinal); }
    // In 7-bit mode SO and SI are written only when the kind of byte changes: B1 B2 41 becomes 0E
    // 31 32 0F 41. The kanji run is not looked at, so single() closes it first.
    void jisByte(unsigned b) {
        if (!s_.sevenBit) {
            raw(b);
        } else if (b >= 0x80) {
            if (!outputShifted) {
                raw(0x0E);
                outputShifted = true;
            }
            raw(b & 0x7F);
        } else {
            if (outputShifted) {
                raw(0x0F);
                outputShifted = false;
            }
            raw(b);
        }
    }
    void single(unsigned b) {
        if (kanjiMode) {
            kanjiOut();
            kanjiMode = false;
        }
        jisByte(b);
    }
    void pair(unsigned j1, unsigned j2) {
        if (!kanjiMode) {
            // SI must come before the kanji-in, because the pair's bytes are written raw and would
            // otherwise fall inside the SO section.
            if (s_.sevenBit && outputShifted) {
                raw(0x0F);
                outputShifted = false;
            }
            kanjiIn();
            kanjiMode = true;
        }
        raw(j1);
        raw(j2);
    }
    // Closes what is open but leaves the flags set, so a second call would write the closing codes
    // again.
    void end() {
        if (kanjiMode) kanjiOut();
        if (s_.sevenBit && outputShifted) raw(0x0F);
    }
    // The unpaired byte goes after the kanji-out and before the SI, and keeps its high bit even in
    // 7-bit mode: B1 88 from Shift-JIS gives 0E 31 88 0F.
    void endWithPending(unsigned p) {
        if (kanjiMode) kanjiOut();
        raw(p);
        if (s_.sevenBit && outputShifted) raw(0x0F);
    }

private:
    void escape(unsigned intermediate, unsigned final) {
        raw(0x1B);
        if (intermediate != 0) raw(intermediate);
        raw(final);
    }
    Bytes& out_;
    const JisSettings& s_;
};

// Accepts any second byte and wraps at 8 and 16 bits, so malformed pairs have a definite result
// too. For 88 9F, h is 0x10 and l becomes 0x80; w goes from 0x1080 to 0x1122 to 0x3021. The
// malformed 81 0A gives 22 8D.
inline void sjisPairToJis(unsigned s1, unsigned s2, unsigned& j1, unsigned& j2) {
    const unsigned h = (2 * s1) & 0x7E;
    unsigned l = (s2 - 0x80) & 0xFF;
    l = (l + 0x61 + (s2 < 0x80 ? 1 : 0)) & 0xFF;
    unsigned w = 256 * h + l;
    if (l >= 0x80) w += 0xA2;
    w = (w + 0x1EFF) & 0xFFFF;
    j1 = w >> 8;
    j2 = w & 0xFF;
}

inline Bytes sjisToJis(const Bytes& in, const JisSettings& s) {
    Bytes out;
    JisWriter jis(out, s);
    Reader r(in);
    while (!r.atEnd()) {
        const unsigned b = r.next();
        if (isSjisLead(b)) {
            if (r.atEnd()) {
                jis.endWithPending(b);
                // Returns at once, since endWithPending() has already closed the output and end()
                // would close it twice.
                return out;
            }
            const unsigned c = r.next();
            const int twin = ibmExtensionPointer(b, c);
            unsigned j1, j2;
            if (twin >= 0) {
                j1 = static_cast<unsigned>(0x21 + twin / 94);
                j2 = static_cast<unsigned>(0x21 + twin % 94);
            } else {
                sjisPairToJis(b, c, j1, j2);
            }
            jis.pair(j1, j2);
        } else {
            jis.single(b);
        }
    }
    jis.end();
    return out;
}

inline Bytes eucToJis(const Bytes& in, const JisSettings& s) {
    Bytes out;
    JisWriter jis(out, s);
    Reader r(in);
    while (!r.atEnd()) {
        const unsigned b = r.next();
        if (b >= 0xA1 && b <= 0xFE) {
            if (r.atEnd()) {
                jis.endWithPending(b);
                return out;
            }
            // The second byte is masked but not checked, so B0 0A goes into the run as 30 0A.
            jis.pair(b & 0x7F, r.next() & 0x7F);
        } else if (b == 0x8E) {
            if (r.atEnd()) break;
            jis.single(r.next());
        } else if (b == 0x8F) {
            if (r.atEnd()) break;
            const unsigned k1 = r.next();
            // Here a lone byte after 8F is dropped, unlike in eucToSjis, but the break still
            // reaches end() and closes the run.
            if (r.atEnd()) break;
            jis.pair(k1, r.next());
        } else {
            jis.single(b);
        }
    }
    jis.end();
    return out;
}

// For 30 21, w is 0x1821 and becomes 0x889F. In odd rows the low byte goes up by one only where
// that reaches 80 or more, which skips 7F: 21 21 gives 81 40, and 21 60 gives 81 80.
inline void jisPairToSjis(unsigned j1, unsigned j2, unsigned& s1, unsigned& s2) {
    unsigned w = 256 * (j1 / 2) + j2;
    if (j1 % 2 == 0) {
        w = (w + 0x707E) & 0xFFFF;
    } else {
        w = (w + 0x711F) & 0xFFFF;
        w = (w & 0xFF00) | ((w + 1) & 0xFF);
        if ((w & 0xFF) < 0x80) w = (w - 1) & 0xFFFF;
    }
    unsigned h = w >> 8;
    if (h > 0x9F) h = (h + 0x40) & 0xFF;
    s1 = h;
    s2 = w & 0xFF;
}

enum class JisTarget { sjis, euc, jis };

inline Bytes fromJis(const Bytes& in, JisTarget target, const JisSettings& s) {
    Bytes out;
    JisWriter jis(out, s);
    bool kanji = false;  // the input's run; jisToJis keeps the output's run with it
    bool inputShifted = false;
    bool kana = false;  // after ESC ( I, until the next kanji-in or kanji-out
    // Writes a byte from outside a kanji run. EUC needs 8E before an 8-bit byte, while for JIS the
    // writer makes its own shifts.
    auto romanByte = [&](unsigned b) {
        if (target == JisTarget::jis) {
            jis.jisByte(b);
        } else {
            if (target == JisTarget::euc && b >= 0x80) jis.raw(0x8E);
            jis.raw(b);
        }
    };
    // A repeated kanji-in writes no second escape, but an open SO section is closed in either
    // case.
    auto kanjiIn = [&] {
        if (target == JisTarget::jis) {
            if (jis.outputShifted) {
                jis.raw(0x0F);
                jis.outputShifted = false;
            }
            if (!kanji) jis.kanjiIn();
        }
        kanji = true;
    };
    // A kanji-out with no run open disappears from JIS output.
    auto kanjiOut = [&] {
        if (target == JisTarget::jis && kanji) jis.kanjiOut();
        kanji = false;
    };
    auto end = [&] {
        if (target == JisTarget::jis) {
            // The writer has not followed the run, so it is told of it here; otherwise end() would
            // leave an open run unclosed.
            jis.kanjiMode = kanji;
            jis.end();
        }
    };
    // For Shift-JIS and EUC in 8-bit mode, 0E and 0F are ordinary bytes and go out unchanged.
    const bool shiftsRecognised = target == JisTarget::jis || s.sevenBit;
    Reader r(in);
    while (!r.atEnd()) {
        const unsigned b = r.next();
        // Tested before the kanji run, so an escape is recognised where a pair would start. An ESC
        // in second place is taken as half of the pair.
        if (b == 0x1B) {
            if (r.atEnd()) {
                jis.raw(0x1B);
                break;
            }
            const unsigned x = r.next();
            if (x == '$' || x == '(') {
                if (r.atEnd()) {
                    jis.raw(0x1B);
                    jis.raw(x);
                    break;
                }
                const unsigned y = r.next();
                if (x == '$' && (y == 'B' || y == '@')) {
                    kana = false;
                    kanjiIn();
                } else if (x == '(' && (y == 'J' || y == 'B' || y == 'H' || y == 'I')) {
                    kana = y == 'I';
                    kanjiOut();
                } else {  // passed on as it is
                    jis.raw(0x1B);
                    jis.raw(x);
                    jis.raw(y);
                }
            } else if (x == 'K') {
                kana = false;
                kanjiIn();
            } else if (x == 'H') {
                kana = false;
                kanjiOut();
            } else {
                jis.raw(0x1B);
                if (target == JisTarget::euc && x >= 0x80) jis.raw(0x8E);
                jis.raw(x);
            }
        } else if (kanji) {
            // Control bytes and spaces pass without ending the run. This includes 0E and 0F, which
            // therefore do not change inputShifted inside a run.
            if (b < 0x21) {
                if (target == JisTarget::jis)
                    jis.jisByte(inputShifted ? b | 0x80 : b);
                else
                    jis.raw(b);
                continue;
            }
            if (r.atEnd()) {
                if (target == JisTarget::jis) {
                    // Same order as endWithPending(), written out because the writer's kanjiMode
                    // is still false here. Returning skips end(), which would write a second
                    // kanji-out.
                    jis.kanjiOut();
                    jis.raw(b);
                    if (jis.outputShifted) jis.raw(0x0F);
                } else {
                    jis.raw(b);
                }
                return out;
            }
            const unsigned c = r.next();
            if (target == JisTarget::sjis && c >= 0x21) {
                unsigned s1, s2;
                jisPairToSjis(b, c, s1, s2);
                jis.raw(s1);
                jis.raw(s2);
            } else if (target == JisTarget::euc && c >= 0x21) {
                jis.raw(b | 0x80);
                jis.raw(c | 0x80);
            } else {
                jis.raw(b);  // also a pair cut by a control byte
                jis.raw(c);
            }
        } else if (shiftsRecognised && (b == 0x0E || b == 0x0F)) {
            // The shift itself is not written, so 0E 0F with nothing between them leaves no trace.
            inputShifted = b == 0x0E;
        } else {
            romanByte(inputShifted || (kana && b >= 0x21 && b <= 0x5F) ? b | 0x80 : b);
        }
    }
    end();
    return out;
}

}  // namespace xel::reference
