// Shift-JIS and JIS into each other. Shift-JIS to JIS: runs of double-byte characters between
// the kanji-in and kanji-out escapes, single bytes as they are or, in 7-bit mode, bytes from 0x80
// between SO and SI; an ESC in the input is an ordinary byte, and an IBM extension (FA40-FC4B)
// goes out as the same character's pair in rows 1-94. JIS to Shift-JIS: the JIS reader of
// jis_reader.h.
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "convert/jis_reader.h"
#include "convert/jis_tables.h"
#include "convert/pair_arithmetic.h"
#include "convert/sjis_byte_tests.h"
#include "convert/stretch.h"
#include "detect/byte_classes.h"

namespace xel {

namespace {

// Converts one character; false at the end of the input or at a failed write.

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

}  // namespace

// Characters of at most 2 bytes. The most a byte can write is a single byte after a run in
// 7-bit mode: the kanji-out escape, SO and the byte, 5 bytes.
void sjisToJis() {
    JisOutputState jis = startJisOutput();
    runConverter<2, 5>([&jis](auto& io) { return sjisCharacterToJis(io, jis); });
}

void jisToSjis() { jis_reading::convertFromJis<jis_reading::Target::sjis>(); }

}  // namespace xel
