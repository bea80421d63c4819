// Shift-JIS and UTF-8 into each other, by index jis0208 (the mapping of Windows code page 932).
// Shift-JIS is cut into sequences as the WHATWG decoder cuts it: a pair without a character is
// one sequence, and a second byte below 80h of such a pair is a character of its own.
#include "convert/converters.h"
#include "convert/converters_by_step.h"
#include "convert/jis_tables.h"
#include "convert/sjis_byte_tests.h"
#include "convert/stretch.h"
#include "convert/kernels/sjis_utf8.h"
#include "convert/utf8_sequences.h"
#include "driver/run_settings.h"

namespace xel {

namespace {

struct Replacing {
    bool replace = false;
};

// Each converts one character; false at the end of the input, at a failed write, or where the
// conversion stops at a sequence it cannot convert.

template <class Access>
bool sjisCharacterToUtf8(Access& io, Replacing mode) {
    const int byte = io.take();
    if (Access::canEnd && byte == endOfInput) return false;
    const auto lead = static_cast<std::uint8_t>(byte);
    if (lead < 0x80) {
        if (!io.put(lead)) return false;
        io.copyAsciiRun();
        return true;
    }
    if (isLeadByte(lead)) {
        const int next = io.take();
        if (Access::canEnd && next == endOfInput) {
            replaceOrStopInUtf8(io, mode.replace);  // a lead byte at the end
            return false;
        }
        const auto trail = static_cast<std::uint8_t>(next);
        if (isTrailByte(trail)) {
            const std::uint16_t codePoint = jis0208CodePoints[sjisPointer(lead, trail)];
            if (codePoint != 0) return putCodePoint(io, codePoint);
        }
        if (!replaceOrStopInUtf8(io, mode.replace)) return false;
        // A second byte below 80h is not part of the sequence: it stands for itself.
        return trail < 0x80 ? io.put(trail) : true;
    }
    if (lead >= 0xA1 && lead <= 0xDF) return putCodePoint(io, kanaCodePoint(lead));
    if (lead == 0x80) return putCodePoint(io, 0x80);
    return replaceOrStopInUtf8(io, mode.replace);  // A0, FD-FF
}

// The Shift-JIS bytes of a code point that is not ASCII, or false when it has none.
inline bool sjisOf(std::uint32_t codePoint, BytePair& bytes, bool& single) {
    if (codePoint < 0x10000) {
        const std::uint16_t pointer = sjisPointerOf(codePoint);
        if (pointer != noPointer) [[likely]] {
            bytes = sjisPairOf(pointer);
            single = false;
            return true;
        }
    }
    single = true;
    if (codePoint >= halfWidthKanaFirst && codePoint <= halfWidthKanaLast) {
        bytes.first = static_cast<std::uint8_t>(codePoint - halfWidthKanaFirst + 0xA1);
        return true;
    }
    // U+0080 is 80h; the yen sign and the overline are the single bytes that ASCII gives them.
    if (codePoint == 0x80) bytes.first = 0x80;
    else if (codePoint == 0xA5) bytes.first = 0x5C;
    else if (codePoint == 0x203E) bytes.first = 0x7E;
    else return false;
    return true;
}

template <class Access>
bool replaceOrStopInSjis(Access& io, bool replace) {
    if (replace) return io.putPair(0x81, 0xAC);  // the geta mark
    unconvertibleFound = true;
    return false;
}

template <class Access>
bool utf8CharacterToSjis(Access& io, Replacing mode) {
    const int byte = io.take();
    if (Access::canEnd && byte == endOfInput) return false;
    const auto first = static_cast<std::uint8_t>(byte);
    if (first < 0x80) {
        if (!io.put(first)) return false;
        io.copyAsciiRun();
        return true;
    }
    const std::int32_t codePoint = readUtf8Sequence(io, first);
    BytePair bytes;
    bool single;
    if (codePoint == invalidSequence || !sjisOf(static_cast<std::uint32_t>(codePoint), bytes, single)) {
        return replaceOrStopInSjis(io, mode.replace);
    }
    return single ? io.put(bytes.first) : io.putPair(bytes.first, bytes.second);
}

}  // namespace

// Characters of at most 2 bytes; a kana byte, or a byte that is replaced, writes 3.
void sjisToUtf8() {
    const Replacing mode{runSettings.replaceUnconvertible != 0};
    runConverter<2, 3, StepStops::whenUnconvertible>([mode](auto& io) { return sjisCharacterToUtf8(io, mode); },
                                                     convertSjisCharactersToUtf8);
}

void sjisToUtf8ByStep() {
    const Replacing mode{runSettings.replaceUnconvertible != 0};
    runConverter<2, 3, StepStops::whenUnconvertible>([mode](auto& io) { return sjisCharacterToUtf8(io, mode); });
}

// Sequences of at most 4 bytes; a byte that is replaced writes the 2 of the geta mark.
void utf8ToSjis() {
    const Replacing mode{runSettings.replaceUnconvertible != 0};
    runConverter<4, 2, StepStops::whenUnconvertible>([mode](auto& io) { return utf8CharacterToSjis(io, mode); },
                                                     convertUtf8CharactersToSjis, skipByteOrderMark);
}

void utf8ToSjisByStep() {
    const Replacing mode{runSettings.replaceUnconvertible != 0};
    runConverter<4, 2, StepStops::whenUnconvertible>([mode](auto& io) { return utf8CharacterToSjis(io, mode); },
                                                     NoKernel{}, skipByteOrderMark);
}

}  // namespace xel
