// How a converter runs over the blocks: each converter is written once, as the step that
// converts one character, and that step runs in two ways.
//
// Over a stretch, a part of the current blocks far enough from their ends that no character
// started in it can read past the end of the input block or fill the output block, the step reads
// and writes through bare pointers: no block can change there, so no byte is checked. Near the end
// of a block, the step runs one character at a time through the cursor (takeByte, storeByte),
// which makes every block change through the cursor steps, exactly as byte by byte: the byte that
// fills an output block is always stored through the cursor, and the input moves on to the next
// block only when the cursor asks for a byte past the last one.
#pragma once
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "convert/block_cursor.h"
#include "convert/plain_run.h"

namespace xel {

// Reading and writing through the cursor, block changes included. A byte read may be the end of
// the input, and a write may fail.
struct CursorAccess {
    BlockCursor& cursor;

    static constexpr bool canEnd = true;

    int take() { return takeByte(cursor); }
    int peek() { return peekByte(cursor); }
    bool put(std::uint8_t byte) { return storeByte(cursor, byte); }
    bool putPair(std::uint8_t first, std::uint8_t second) { return storePair(cursor, first, second); }
    bool putTriple(std::uint8_t first, std::uint8_t second, std::uint8_t third) {
        return storeTriple(cursor, first, second, third);
    }
    void copyAsciiRun() { xel::copyAsciiRun(cursor); }
    void copyPlainRomanRun() { xel::copyPlainRomanRun(cursor); }
};

// Reading and writing over a stretch: the input holds every byte a character started before end
// can need, and the output has room for all that the stretch can write.
struct StretchAccess {
    const std::uint8_t* input;
    const std::uint8_t* end;  // no character starts at or after end
    std::uint8_t* output;

    static constexpr bool canEnd = false;

    int take() { return *input++; }
    int peek() const { return *input; }
    bool put(std::uint8_t byte) {
        *output++ = byte;
        return true;
    }
    bool putPair(std::uint8_t first, std::uint8_t second) {
        output[0] = first;
        output[1] = second;
        output += 2;
        return true;
    }
    bool putTriple(std::uint8_t first, std::uint8_t second, std::uint8_t third) {
        output[0] = first;
        output[1] = second;
        output[2] = third;
        output += 3;
        return true;
    }
    void copyAsciiRun() { copyPlainBytes<highBytesOf, isAsciiByte>(input, end, output); }
    void copyPlainRomanRun() { copyPlainBytes<highOrControlBytesOf, isPlainRomanByte>(input, end, output); }
};

// The number of input bytes at which characters may start in a stretch, for a converter whose
// characters are at most longest bytes and write at most growth bytes for each byte they read.
// The characters started there read at most bytesLeft bytes and write at most roomLeft - 1.
inline std::uint32_t stretchLength(const BlockCursor& cursor, std::uint32_t longest, std::uint32_t growth) {
    const std::uint32_t readable = std::min(cursor.bytesLeft, (cursor.roomLeft - 1) / growth);
    return readable >= longest ? readable - (longest - 1) : 0;
}

// A converter without a fast kernel: the step alone, as it always ran.
struct NoKernel {};

// Nothing to do before the first character.
struct NoPrologue {
    void operator()(BlockCursor&) const {}
};

// Whether a step may stop the conversion inside a stretch: the steps of the conversions to and
// from UTF-8 stop at the first sequence they cannot convert. Steps that never stop return true
// throughout a stretch, and their runner does not look.
enum class StepStops { never, whenUnconvertible };

// Runs convertCharacter over the input until it returns false (at the end of the input, at a
// failed write, or, for steps that may stop, at a sequence it cannot convert), then records the
// room left. A step that stops takes the sequence that stops it but writes nothing for it.
// Inside a stretch a kernel converts what it can in bulk (kernels/), with exactly the
// bytes the step would write, and leaves the next character to the step. Where it gives up early
// (text full of half-width kana, say), the step alone takes the next stepRunBytes, so that such
// text does not pay for a failed attempt at every character. The prologue runs once, on the
// cursor, before the first character.
template <std::uint32_t longest, std::uint32_t growth, StepStops stops = StepStops::never, class ConvertCharacter,
          class Kernel = NoKernel, class Prologue = NoPrologue>
void runConverter(ConvertCharacter convertCharacter, [[maybe_unused]] Kernel kernel = {}, Prologue prologue = {}) {
    constexpr std::ptrdiff_t stepRunBytes = 64;
    // One character of the stretch; false only where the step stopped the conversion.
    const auto stepInStretch = [&convertCharacter](StretchAccess& stretch) {
        if constexpr (stops == StepStops::never) {
            convertCharacter(stretch);
            return true;
        } else {
            return convertCharacter(stretch);
        }
    };
    startCursors();
    BlockCursor cursor = blockCursor;
    prologue(cursor);
    for (;;) {
        if (const std::uint32_t length = stretchLength(cursor, longest, growth); length != 0) {
            StretchAccess stretch{cursor.inputPosition, cursor.inputPosition + length, cursor.outputPosition};
            bool stopped = false;
            if constexpr (std::is_same_v<Kernel, NoKernel>) {
                while (stretch.input < stretch.end) {
                    if (!stepInStretch(stretch)) {
                        stopped = true;
                        break;
                    }
                }
            } else {
                while (!stopped && stretch.input < stretch.end) {
                    const std::uint8_t* const start = stretch.input;
                    kernel(stretch.input, stretch.end, stretch.output);
                    const bool gaveUpEarly = stretch.input - start < stepRunBytes / 2;
                    const std::uint8_t* const stepUntil =
                        stretch.input + (gaveUpEarly ? std::min(stepRunBytes, stretch.end - stretch.input) : 0);
                    do {
                        if (stretch.input >= stretch.end) break;
                        if (!stepInStretch(stretch)) {
                            stopped = true;
                            break;
                        }
                    } while (stretch.input < stepUntil);
                }
            }
            const auto read = static_cast<std::uint32_t>(stretch.input - cursor.inputPosition);
            const auto written = static_cast<std::uint32_t>(stretch.output - cursor.outputPosition);
            cursor.inputPosition = stretch.input;
            cursor.bytesLeft -= read;
            cursor.outputPosition = stretch.output;
            cursor.roomLeft -= written;
            if (stopped) break;
        }
        CursorAccess access{cursor};
        if (!convertCharacter(access)) break;
    }
    blockCursor = cursor;
    finishCursors();
}

}  // namespace xel
