// Shift-JIS and JIS into each other. Shift-JIS to JIS: runs of double-byte characters between
// the kanji-in and kanji-out escapes, single bytes as they are or, in 7-bit mode, bytes from 0x80
// between SO and SI; an ESC in the input is an ordinary byte, and an IBM extension (FA40-FC4B)
// goes out as the same character's pair in rows 1-94. JIS to Shift-JIS: the JIS reader of
// jis_reader.h.
#pragma once
#include "convert/conversion_state.h"
#include "convert/jis_output.h"
#include "convert/kernels/jis_writer.h"
#include "convert/jis_reader.h"
#include "convert/jis_tables.h"
#include "convert/pair_arithmetic.h"
#include "convert/sjis_byte_tests.h"
#include "convert/stretch.h"
#include "detect/byte_classes.h"

namespace xel {

namespace sjis_jis {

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
            if (const std::uint16_t twin = ibmExtensionTwin(lead, static_cast<std::uint8_t>(trail));
                twin != noPointer) {
                const BytePair euc = eucPairOf(twin);
                return putJisPair(io, jis, euc.first & 0x7F, euc.second & 0x7F);
            }
        }
        const BytePair pair = sjisPairToJis(lead, static_cast<std::uint8_t>(trail));
        return putJisPair(io, jis, pair.first, pair.second);
    }
    return putJisSingle(io, jis, lead);
}

}  // namespace sjis_jis

// Characters of at most 2 bytes. The most a byte can write is a single byte after a run in 7-bit mode: the
// kanji-out escape, SO and the byte, 5 bytes. In roman text with nothing shifted, ASCII goes
// out as it is; the fast loop takes the ASCII and the pairs, with the escapes between them.
struct SjisToJis {
    static constexpr std::uint32_t longest = 2;
    static constexpr std::uint32_t growth = 5;
    static constexpr StepStops stops = StepStops::never;
    static constexpr PlainRun plainRun = PlainRun::ascii;
    static constexpr bool hasKernel = true;
    static constexpr bool skipsByteOrderMark = false;
    static bool takesPlainRun([[maybe_unused]] const ConversionState& state) {
        return !state.jis.kanjiMode && !state.jis.outputShifted;
    }
    template <class Access>
    static bool step(Access& io, [[maybe_unused]] ConversionState& state) {
        return sjis_jis::sjisCharacterToJis(io, state.jis);
    }
    static void kernel(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output,
                       ConversionState& state) {
        convertCharactersToJis<fast::SjisPairsAsJis, true>(input, end, output, state.jis);
    }
};

}  // namespace xel
