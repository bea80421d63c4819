// What a converter keeps between two calls over spans of one text, and what it says when it
// stops. A converter called on a span reads only its input, writes only its output and changes
// only the state value it is handed: separate spans with separate states may be converted on
// separate threads.
#pragma once
#include <cstddef>
#include <cstdint>

#include "convert/jis_output.h"

namespace xel {

// Why a conversion stopped: the input is used up (or, over a span, what is left of it is the
// start of a character that needs more), the output has no room for the next character, or the
// next sequence cannot be converted and was not to be replaced.
enum class ConversionStop { inputEnd, outputFull, unconvertible };

// The outcome of a conversion over a span. read and written count the bytes taken and stored;
// at an unconvertible sequence, read is its offset in the input (0 when it started in bytes
// carried from the call before), and the output holds the conversion of the text before it.
struct SpanResult {
    ConversionStop stop;
    std::size_t read;
    std::size_t written;
};

// The mode of single-byte JIS text, as the reader into UTF-8 tracks it.
enum class JisMode : std::uint8_t { roman, kana, kanji };

// What the converters take from the run's settings, fixed for a file.
struct ConversionSettings {
    bool replace = false;  // /R: an unconvertible sequence becomes U+FFFD or the geta mark
    bool sevenBit = false;
    std::uint16_t kanjiIn = 0;  // escape words of jis_output.h
    std::uint16_t kanjiOut = 0;
    bool jisForms = false;  // the legacy codes decode to the JIS forms of the six characters
    bool utf8Mark = false;  // /WB: UTF-8 output begins with a byte order mark
};

// Every converter's state in one small value; each uses its own fields.
struct ConversionState {
    JisOutputState jis;  // the JIS writer's run and shift; the JIS reader's kanji run
    bool replace = false;
    bool inputShifted = false;          // JIS read: SO read, SI not yet
    bool kanaMode = false;              // JIS read: ESC ( I read, bytes 21h-5Fh are kana
    JisMode textMode = JisMode::roman;  // JIS read into UTF-8
    bool jisForms = false;
    bool utf8Mark = false;
    // Unicode read or written: the start of the text has been handled (a byte order mark
    // stepped over or written)
    bool byteOrderMarkChecked = false;
    std::uint8_t carriedCount = 0;  // the start of a character cut by the end of the last span
    std::uint8_t carried[3] = {};
};

// The state at the start of a text.
constexpr ConversionState startConversion(const ConversionSettings& settings) {
    ConversionState state;
    state.jis.sevenBit = settings.sevenBit;
    state.jis.kanjiIn = settings.kanjiIn;
    state.jis.kanjiOut = settings.kanjiOut;
    state.replace = settings.replace;
    state.jisForms = settings.jisForms;
    state.utf8Mark = settings.utf8Mark;
    return state;
}

}  // namespace xel
