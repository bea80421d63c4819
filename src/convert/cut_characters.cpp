#include "convert/cut_characters.h"

#include "convert/sjis_byte_tests.h"
#include "detect/byte_classes.h"
#include "detect/codes.h"

namespace xel {

namespace {

// A lead byte takes the byte after it, whatever that is (sjisToUtf8).
std::uint32_t cutSjisLength(const std::uint8_t* piece, std::uint32_t count) {
    std::uint32_t i = 0;
    while (i < count) i += isLeadByte(piece[i]) ? 2U : 1U;
    return i - count;  // 1 when the last byte is a lead
}

// A1-FE and 8E take one byte more; 8F takes one, and a second when the first is A1-FE
// (eucToUtf8).
std::uint32_t cutEucLength(const std::uint8_t* piece, std::uint32_t count) {
    std::uint32_t i = 0;
    while (i < count) {
        const std::uint8_t byte = piece[i];
        std::uint32_t length = 1;
        if (isEucByte(byte) || byte == singleShift2) {
            length = 2;
        } else if (byte == singleShift3) {
            length = i + 1 < count && !isEucByte(piece[i + 1]) ? 2 : 3;
        }
        if (i + length > count) return count - i;
        i += length;
    }
    return 0;
}

// A sequence takes continuation bytes while they fit its lead; the first that does not fit
// starts the next character (readUtf8Sequence).
std::uint32_t cutUtf8Length(const std::uint8_t* piece, std::uint32_t count) {
    std::uint32_t i = 0;
    while (i < count) {
        const std::uint8_t lead = piece[i];
        const Utf8Lead opened = utf8LeadOf(lead);
        int needed = opened.continuations;
        std::uint8_t low = opened.firstLow;
        std::uint8_t high = opened.firstHigh;
        std::uint32_t next = i + 1;
        for (; needed != 0; --needed, ++next) {
            if (next == count) return count - i;
            if (piece[next] < low || piece[next] > high) break;
            low = utf8ContinuationLow;
            high = utf8ContinuationHigh;
        }
        i = next;
    }
    return 0;
}

// An odd last byte, after a high surrogate whose low one has not come (or alone).
std::uint32_t cutUtf16Length(bool little, const std::uint8_t* piece, std::uint32_t count) {
    std::uint32_t cut = count & 1;
    const std::uint32_t whole = count - cut;
    if (whole >= 2) {
        const std::uint8_t high = little ? piece[whole - 1] : piece[whole - 2];
        if (high >= 0xD8 && high <= 0xDB) cut += 2;
    }
    return cut;
}

}  // namespace

std::uint32_t cutCharacterLength(std::uint8_t inputCode, const std::uint8_t* piece, std::uint32_t count) {
    switch (inputCode) {
        case codeSjis:
            return cutSjisLength(piece, count);
        case codeEuc:
            return cutEucLength(piece, count);
        case codeUtf8:
            return cutUtf8Length(piece, count);
        case codeUtf16Little:
        case codeUtf16Big:
            return cutUtf16Length(inputCode == codeUtf16Little, piece, count);
        default:
            return 0;
    }
}

}  // namespace xel
