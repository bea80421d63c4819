// Shift-JIS and EUC into each other. Half-width katakana gain or lose the EUC single shift 0x8E;
// a Shift-JIS lead byte followed by a byte that cannot follow it travels in EUC as 0x8F and the
// two bytes, which the way back turns into the two bytes again. So do the pairs with a lead byte
// F0-FC, rows 95-120, which EUC cannot hold, except the IBM extensions, which go to EUC as the
// same character's code in rows 1-94.
#pragma once
#include "convert/conversion_state.h"
#include "convert/jis_tables.h"
#include "convert/kernels/sjis_euc.h"
#include "convert/pair_arithmetic.h"
#include "convert/sjis_byte_tests.h"
#include "convert/stretch.h"
#include "detect/byte_classes.h"

namespace xel {

namespace sjis_euc {

// Each converts one character; false at the end of the input or at a failed write.

template <class Access>
bool sjisCharacterToEuc(Access& io) {
    const int byte = io.take();
    if (Access::canEnd && byte == endOfInput) return false;
    const auto lead = static_cast<std::uint8_t>(byte);
    if (lead < 0x80) return io.put(lead);
    if (isLeadByte(lead)) {
        const int next = io.take();
        if (Access::canEnd && next == endOfInput) {
            io.put(lead);  // a lead byte at the end goes out alone
            return false;
        }
        const auto trail = static_cast<std::uint8_t>(next);
        if (isTrailByte(trail)) {
            if (lead >= 0xF0) [[unlikely]] {
                const std::uint16_t twin = ibmExtensionTwin(lead, trail);
                if (twin == noPointer) return io.put(singleShift3) && io.putPair(lead, trail);
                const BytePair euc = eucPairOf(twin);
                return io.putPair(euc.first, euc.second);
            }
            const BytePair euc = sjisPairToEuc(lead, trail);
            return io.putPair(euc.first, euc.second);
        }
        // Not a second byte: 0x8F and both bytes; the second is not looked at again.
        return io.put(singleShift3) && io.putPair(lead, trail);
    }
    if (lead == 0x80 || lead == 0xA0) return io.put(lead);
    // Half-width katakana 0xA1-0xDF, and 0xFD-0xFF, which no pair holds.
    return io.putPair(singleShift2, lead);
}

template <class Access>
bool eucCharacterToSjis(Access& io) {
    const int byte = io.take();
    if (Access::canEnd && byte == endOfInput) return false;
    const auto first = static_cast<std::uint8_t>(byte);
    if (first < 0x80) return io.put(first);
    if (isEucByte(first)) {
        const int next = io.take();
        if (Access::canEnd && next == endOfInput) {
            io.put(first);
            return false;
        }
        const auto second = static_cast<std::uint8_t>(next);
        if (isEucByte(second)) {
            const BytePair sjis = eucPairToSjis(first, second);
            return io.putPair(sjis.first, sjis.second);
        }
        // A broken pair goes out as it came; its second byte is not looked at again.
        return io.putPair(first, second);
    }
    if (first == singleShift2) {
        // The kana byte alone, whatever it is; a single shift at the end is dropped.
        const int kana = io.take();
        if (Access::canEnd && kana == endOfInput) return false;
        return io.put(static_cast<std::uint8_t>(kana));
    }
    if (first == singleShift3) {
        // The two bytes of a broken Shift-JIS pair; whatever the end cuts off is dropped.
        const int high = io.take();
        if (Access::canEnd && high == endOfInput) return false;
        if (!io.put(static_cast<std::uint8_t>(high))) return false;
        const int low = io.take();
        if (Access::canEnd && low == endOfInput) return false;
        return io.put(static_cast<std::uint8_t>(low));
    }
    return io.put(first);  // 0x80-0x8D, 0x90-0xA0, 0xFF
}

}  // namespace sjis_euc

// Characters of at most 2 bytes, writing at most 2 bytes for each byte (a kana byte; 0x8F and a
// pair with a lead byte F0-FC write 3 for 2).
struct SjisToEuc {
    static constexpr std::uint32_t longest = 2;
    static constexpr std::uint32_t growth = 2;
    static constexpr StepStops stops = StepStops::never;
    static constexpr PlainRun plainRun = PlainRun::ascii;
    static constexpr bool hasKernel = true;
    static constexpr bool skipsByteOrderMark = false;
    static bool takesPlainRun(const ConversionState&) { return true; }
    template <class Access>
    static bool step(Access& io, ConversionState&) {
        return sjis_euc::sjisCharacterToEuc(io);
    }
    static void kernel(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output, ConversionState&) {
        convertSjisPairsToEuc(input, end, output);
    }
};

// Characters of at most 3 bytes (0x8F and two), never longer in Shift-JIS.
struct EucToSjis {
    static constexpr std::uint32_t longest = 3;
    static constexpr std::uint32_t growth = 1;
    static constexpr StepStops stops = StepStops::never;
    static constexpr PlainRun plainRun = PlainRun::ascii;
    static constexpr bool hasKernel = true;
    static constexpr bool skipsByteOrderMark = false;
    static bool takesPlainRun(const ConversionState&) { return true; }
    template <class Access>
    static bool step(Access& io, ConversionState&) {
        return sjis_euc::eucCharacterToSjis(io);
    }
    static void kernel(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output, ConversionState&) {
        convertEucPairsToSjis(input, end, output);
    }
};

}  // namespace xel
