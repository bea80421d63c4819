// EUC and JIS into each other. EUC to JIS: runs of double-byte characters between the kanji-in
// and kanji-out escapes, single bytes as they are or, in 7-bit mode, bytes from 0x80 between SO
// and SI; an ESC in the input is an ordinary byte. JIS to EUC: the JIS reader of jis_reader.h.
#pragma once
#include "convert/conversion_state.h"
#include "convert/jis_output.h"
#include "convert/kernels/jis_writer.h"
#include "convert/jis_reader.h"
#include "convert/stretch.h"
#include "detect/byte_classes.h"

namespace xel {

namespace euc_jis {

// Converts one character; false at the end of the input or at a failed write.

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
    return putJisSingle(io, jis, first);
}

}  // namespace euc_jis

// Characters of at most 3 bytes (0x8F and two). The most a byte can write is a single byte after a run in 7-bit mode:
// the kanji-out escape, SO and the byte, 5 bytes. In roman text with nothing shifted, ASCII goes out as it is; the fast
// loop takes the ASCII and the pairs, with the escapes between them.
struct EucToJis {
    static constexpr std::uint32_t longest = 3;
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
        return euc_jis::eucCharacterToJis(io, state.jis);
    }
    static void kernel(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output,
                       ConversionState& state) {
        convertCharactersToJis<fast::EucPairsAsJis, true>(input, end, output, state.jis);
    }
};

}  // namespace xel
