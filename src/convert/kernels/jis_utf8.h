// The fast loop of the JIS reader into UTF-8, over a stretch (stretch.h), where no block can
// change: the step of jis_utf8.h remains the definition of the result.
#pragma once
#include <cstdint>

#include "convert/conversion_state.h"
#include "convert/jis_tables.h"
#include "convert/kernels/plain_windows.h"
#include "convert/kernels/utf8_loops.h"
#include "convert/plain_run.h"
#include "detect/byte_classes.h"

namespace xel {

// The mode that ESC, "$" or "(", and final switch to, or notAnEscape.
constexpr int notAnEscape = -1;
constexpr int modeAfterEscape(int intermediate, int final) {
    if (intermediate == '$' && (final == 'B' || final == '@')) return static_cast<int>(JisMode::kanji);
    if (intermediate == '(' && (final == 'J' || final == 'B' || final == 'H')) return static_cast<int>(JisMode::roman);
    if (intermediate == '(' && final == 'I') return static_cast<int>(JisMode::kana);
    return notAnEscape;
}

// The fast loop of the reader over a stretch: in a kanji run the pairs of JIS X 0208 that have a
// character, in unshifted single-byte text the runs of ASCII but ESC, SO and SI (eight bytes at
// a time), and between them the escapes ESC $ B, ESC ( B and ESC ( J. It leaves everything else
// to the step. The mode is held in a local, which the stores through out cannot reach.
inline void convertJisCharactersToUtf8(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output,
                                       JisMode& textMode, bool shifted) {
    const std::uint8_t* in = input;
    std::uint8_t* out = output;
    JisMode mode = textMode;
    while (in < end) {
        const unsigned byte = in[0];
        if (byte == escapeByte) {
            const int next = modeAfterEscape(in[1], in[2]);
            if (next == notAnEscape || next == static_cast<int>(JisMode::kana)) break;
            mode = static_cast<JisMode>(next);
            in += 3;
            continue;
        }
        if (mode == JisMode::kanji) {
            // As the EUC pair: 0 unless both bytes are 21-7E.
            const unsigned second = in[1];
            if ((byte | second) >= 0x80) break;
            const std::uint32_t utf8 =
                eucPairUtf8[eucPairIndex(static_cast<std::uint8_t>(byte), static_cast<std::uint8_t>(second | 0x80))];
            if (utf8 == 0) break;
            fast::store4(out, utf8);
            out += utf8 >> 24;
            in += 2;
            continue;
        }
        if (mode != JisMode::roman || shifted || !isPlainRomanByte(static_cast<std::uint8_t>(byte))) break;
        fast::copyRomanRun(in, end, out);
    }
    textMode = mode;
    input = in;
    output = out;
}

}  // namespace xel
