// Detection of a file's Kanji code across buffers. The UTF-8 test that runs before it
// (utf8_text.h) keeps its own carry here too, so that one fresh DetectionCarry starts both.
#pragma once
#include <cstdint>

#include "detect/codes.h"

namespace xel {

struct DetectionCarry {
    std::uint8_t pendingState = 0;
    std::uint8_t ambiguityFlags = 0;
    // The UTF-8 test's multi-byte sequence cut by the end of the last buffer: how many
    // continuation bytes it still needs, and the range the next one must fall in.
    std::uint8_t utf8BytesNeeded = 0;
    std::uint8_t utf8NextLow = 0x80;
    std::uint8_t utf8NextHigh = 0xBF;
    // What the UTF-8 test has seen of the multi-byte characters so far (utf8_text.cpp).
    std::uint8_t utf8Shapes = 0;
    // The text read as Shift-JIS and as EUC, for the cases that no decisive sequence settles
    // (kanji_detection.cpp): a lead waiting for its second byte in each reading, and what the
    // readings have met (a byte or a pair that their code does not hold, kana).
    std::uint8_t sjisLead = 0;
    std::uint8_t eucBytesNeeded = 0;
    std::uint8_t eucLead = 0;
    std::uint8_t readings = 0;
    // SO ... SI around 7-bit kana, for text without escapes: where a run of them stands.
    std::uint8_t shiftRun = 0;
};

// What the detector is told of the run: text for standard output takes the likelier code where
// Shift-JIS and EUC both stay open; a file rewritten is left unidentified instead.
struct DetectionPolicy {
    bool outputToStdout = false;
};

// How many bytes at the end of the last buffer begin the sequence that pendingState waits on:
// 2 after ESC "$" or ESC "(", 1 after a lead byte or ESC, 0 when nothing is pending.
std::uint32_t pendingSequenceLength(const DetectionCarry& carry);
// 0 undetermined, 1 Shift-JIS, 2 EUC, 3 JIS, 6 cannot identify.
KanjiCode detectKanjiCode(DetectionCarry& carry, DetectionPolicy policy, const std::uint8_t* buffer,
                          std::uint32_t count);
// The code detectKanjiCode gives for a buffer that begins with these count bytes, whatever
// follows them in it: a sequence that only one code produces, found with all the bytes its
// look-ahead reads. codeUndetermined while what follows may still change the answer (the flags
// of ambiguous pairs decide only at the buffer's end). The carry is left as it was.
KanjiCode settledKanjiCode(const DetectionCarry& carry, DetectionPolicy policy, const std::uint8_t* buffer,
                           std::uint32_t count);
// The end of what detection reads, with nothing decided: what the flags and the readings decide
// of the text as it stands (textEnds: a lead as its last byte is a lone lead; otherwise a cut
// sequence leaves the code open). The carry is left as it is.
KanjiCode endKanjiDetection(const DetectionCarry& carry, DetectionPolicy policy, bool textEnds);
// JIS (inputCode) was decided by half-width kana between SO and SI alone: the file's JIS reader
// takes SO and SI as it does under /7, or the kana would come out as ASCII.
bool isJisBy7BitKana(const DetectionCarry& carry, KanjiCode inputCode);

// Whether Shift-JIS and EUC each read a whole short file as text: without a lone lead (also as
// the last byte) or a byte that their code does not hold, nor a Shift-JIS pair beyond FC4B. A
// pair of an empty row is text with a character that cannot be converted.
struct WholeReadings {
    bool sjis;
    bool euc;
};
WholeReadings readWhole(const std::uint8_t* buffer, std::uint32_t count);

}  // namespace xel
