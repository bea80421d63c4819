#include "detect/utf8_text.h"

#include <cstring>

#include "detect/byte_classes.h"
#include "detect/kanji_detection.h"

namespace xel {

namespace {
constexpr std::uint64_t highBitOfEveryByte = 0x8080808080808080ULL;

// The bits of DetectionCarry::utf8Shapes. EUC reads a two-byte UTF-8 character C2-DF 80-BF as
// one of its pairs exactly when the second byte is A1 or above; 8E and 8F, EUC's other leads,
// cannot start a UTF-8 character, so valid UTF-8 of two-byte characters alone reads as EUC
// unless one of these bits is set.
constexpr std::uint8_t longerCharacterSeen = 1;  // a lead of three or four bytes
constexpr std::uint8_t trailBelowEucSeen = 2;    // a two-byte character's second byte below A1
constexpr std::uint8_t readingTwoByte = 4;       // the sequence being read is of two bytes
constexpr std::uint8_t lowestEucByte = 0xA1;

constexpr bool isAsciiLetter(std::uint8_t b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }
constexpr bool isAsciiAlphanumeric(std::uint8_t b) { return isAsciiLetter(b) || (b >= '0' && b <= '9'); }

// The alphabets whose words are runs of two-byte characters and whose EUC reading is of JIS
// level 2 kanji, by lead byte: Cyrillic, Armenian, Hebrew, Arabic. 0 for the rest: Latin
// letters, symbols, marks, and Greek (EUC CE and CF are common kanji: 留凌 is UTF-8 αο).
constexpr int alphabetOf(std::uint8_t lead) {
    if (lead >= 0xD0 && lead <= 0xD3) return 1;
    if (lead >= 0xD4 && lead <= 0xD6) return 2;
    if (lead == 0xD7) return 3;
    if (lead >= 0xD8 && lead <= 0xDB) return 4;
    return 0;
}

// Valid UTF-8 of two-byte characters that EUC reads as kanji of rows 34-63 alone, with no kana
// and no punctuation. Real Japanese text of that kind (the SKK and mecab dictionaries) holds a
// kanji between two ASCII letters, or a letter and a digit, nowhere (between two digits it does:
// 2001年1月), a kanji of row 35 after an ASCII letter nowhere, nor
// two level 2 kanji in a row that UTF-8 reads as letters of one alphabet; accented words, and Greek or
// Cyrillic ones, are made of exactly that.
bool readsAsUtf8Words(const std::uint8_t* buffer, std::uint32_t count) {
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        const std::uint8_t lead = buffer[i];
        if (lead < 0xC2 || lead > 0xDF) continue;
        // Between ASCII letters or digits, not two digits (EUC 2001年1月 is that).
        if (i + 2 < count && isAsciiAlphanumeric(buffer[i - 1]) && isAsciiAlphanumeric(buffer[i + 2]) &&
            (isAsciiLetter(buffer[i - 1]) || isAsciiLetter(buffer[i + 2]))) {
            return true;
        }
        // A lowercase accented letter (U+00E1-U+00FF but the division sign) after an ASCII one.
        if (lead == 0xC3 && buffer[i + 1] != 0xB7 && isAsciiLetter(buffer[i - 1])) return true;
        if (i >= 2 && alphabetOf(lead) != 0 && alphabetOf(buffer[i - 2]) == alphabetOf(lead)) return true;
        ++i;
    }
    return false;
}

Utf8Finding completedFinding(std::uint8_t shapes, const std::uint8_t* buffer, std::uint32_t count) {
    if ((shapes & (longerCharacterSeen | trailBelowEucSeen)) != 0) return utf8Text;
    return readsAsUtf8Words(buffer, count) ? utf8Text : utf8OrEuc;
}
}  // namespace

// Each sequence takes what its lead opens (utf8LeadOf).
Utf8Finding testUtf8Text(DetectionCarry& carry, const std::uint8_t* buffer, std::uint32_t count) {
    std::uint8_t needed = carry.utf8BytesNeeded;
    std::uint8_t low = carry.utf8NextLow;
    std::uint8_t high = carry.utf8NextHigh;
    std::uint8_t shapes = carry.utf8Shapes;
    bool completed = false;
    std::uint32_t i = 0;
    for (;;) {
        for (; needed != 0; --needed, ++i) {
            if (i == count) {  // cut by the end of the buffer: taken up by the next one
                carry.utf8BytesNeeded = needed;
                carry.utf8NextLow = low;
                carry.utf8NextHigh = high;
                carry.utf8Shapes = shapes;
                return completed ? completedFinding(shapes, buffer, count) : utf8Undecided;
            }
            const std::uint8_t next = buffer[i];
            if (next < low || next > high) return notUtf8;
            if ((shapes & readingTwoByte) != 0) {
                if (next < lowestEucByte) shapes |= trailBelowEucSeen;
                shapes &= static_cast<std::uint8_t>(~readingTwoByte);
            }
            low = utf8ContinuationLow;
            high = utf8ContinuationHigh;
            if (needed == 1) completed = true;
        }

        // Runs of ASCII, eight bytes at a time.
        while (count - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, buffer + i, sizeof word);
            if (word & highBitOfEveryByte) break;
            i += 8;
        }
        while (i < count && buffer[i] < 0x80) ++i;
        if (i == count) break;

        const std::uint8_t lead = buffer[i++];
        const Utf8Lead opened = utf8LeadOf(lead);
        if (opened.continuations == 0) return notUtf8;  // a continuation byte, C0, C1 or F5-FF
        needed = opened.continuations;
        low = opened.firstLow;
        high = opened.firstHigh;
        shapes |= needed == 1 ? readingTwoByte : longerCharacterSeen;
    }
    carry.utf8BytesNeeded = 0;
    carry.utf8NextLow = utf8ContinuationLow;
    carry.utf8NextHigh = utf8ContinuationHigh;
    carry.utf8Shapes = shapes;
    return completed ? completedFinding(shapes, buffer, count) : utf8Undecided;
}

bool isUtf8SequenceCut(const DetectionCarry& carry) { return carry.utf8BytesNeeded != 0; }

}  // namespace xel
