// Shift-JIS and EUC to JIS: runs of double-byte characters between the kanji-in and kanji-out
// escapes, single bytes as they are or, in 7-bit mode, bytes from 0x80 between SO and SI. An ESC
// in the input is an ordinary byte here. A Shift-JIS IBM extension (FA40-FC4B) goes out as the
// same character's pair in rows 1-94.
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "convert/jis_tables.h"
#include "convert/pair_arithmetic.h"
#include "convert/sjis_byte_tests.h"
#include "convert/stretch.h"
#include "detect/byte_classes.h"

namespace xel {

namespace {

// Each converts one character; false at the end of the input or at a failed write.

template <class Access>
bool sjisCharacterToJis(Access& io, JisOutputState& jis) {
    const int byte = io.take();
    if (Access::canEnd && byte == endOfInput) {
        endJisOutput(io, jis);
        return false;
    }
    const auto lead = static_cast<std::uint8_t>(byte);
    if (isLeadByte(lead)) {
        // Whatever follows a lead byte is its second byte, control bytes and ESC included.
        const int trail = io.take();
        if (Access::canEnd && trail == endOfInput) {
            endJisOutput(io, jis, lead);
            return false;
        }
        if (lead >= 0xFA && isTrailByte(static_cast<std::uint8_t>(trail))) [[unlikely]] {
            if (const std::uint16_t twin = ibmExtensionTwin(lead, static_cast<std::uint8_t>(trail)); twin != noPointer) {
                const BytePair euc = eucPairOf(twin);
                return putJisPair(io, jis, euc.first & 0x7F, euc.second & 0x7F);
            }
        }
        const BytePair pair = sjisPairToJis(lead, static_cast<std::uint8_t>(trail));
        return putJisPair(io, jis, pair.first, pair.second);
    }
    if (!putJisSingle(io, jis, lead)) return false;
    // Now in roman text with nothing shifted: the ASCII that follows goes out as it is.
    if (lead < 0x80) io.copyAsciiRun();
    return true;
}

template <class Access>
bool eucCharacterToJis(Access& io, JisOutputState& jis) {
    const int byte = io.take();
    if (Access::canEnd && byte == endOfInput) {
        endJisOutput(io, jis);
        return false;
    }
    const auto first = static_cast<std::uint8_t>(byte);
    if (isEucByte(first)) {
        const int second = io.take();
        if (Access::canEnd && second == endOfInput) {
            endJisOutput(io, jis, first);
            return false;
        }
        return putJisPair(io, jis, first & 0x7F, static_cast<std::uint8_t>(second) & 0x7F);
    }
    if (first == singleShift2) {
        // A single shift at the end is dropped.
        const int kana = io.take();
        if (Access::canEnd && kana == endOfInput) {
            endJisOutput(io, jis);
            return false;
        }
        return putJisSingle(io, jis, static_cast<std::uint8_t>(kana));
    }
    if (first == singleShift3) {
        // The form of a broken Shift-JIS pair: its two bytes go out as a pair, high bits and
        // all. Cut short by the end, what was taken is dropped.
        const int high = io.take();
        const int low = Access::canEnd && high == endOfInput ? endOfInput : io.take();
        if (Access::canEnd && low == endOfInput) {
            endJisOutput(io, jis);
            return false;
        }
        return putJisPair(io, jis, static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low));
    }
    if (!putJisSingle(io, jis, first)) return false;
    if (first < 0x80) io.copyAsciiRun();
    return true;
}

}  // namespace

// Characters of at most 2 bytes. The most a byte can write is a single byte after a run in
// 7-bit mode: the kanji-out escape, SO and the byte, 5 bytes.
void sjisToJis() {
    JisOutputState jis = startJisOutput();
    runConverter<2, 5>([&jis](auto& io) { return sjisCharacterToJis(io, jis); });
}

// Characters of at most 3 bytes (0x8F and two), at most 5 bytes for a byte as above.
void eucToJis() {
    JisOutputState jis = startJisOutput();
    runConverter<3, 5>([&jis](auto& io) { return eucCharacterToJis(io, jis); });
}

}  // namespace xel
