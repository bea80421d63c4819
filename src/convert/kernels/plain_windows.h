// Plain runs sixteen bytes at a time with SSE2, for the JIS fast loops, whose runs between
// escapes are often longer than a word: each window is stored whole, and the bytes past the
// plain ones are overwritten by the next output. The word loop of plain_run.h takes the last
// bytes of a stretch, and all of them without SSE2.
#pragma once
#include <bit>
#include <cstdint>

#include "convert/plain_run.h"
#include "detect/byte_classes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xel::fast {

#if defined(__SSE2__)

// The bytes of a window that end an ASCII run: every byte from 80h.
inline std::uint32_t nonAsciiBytes(__m128i text) { return static_cast<std::uint32_t>(_mm_movemask_epi8(text)); }

// The bytes of a window that end a roman JIS run: from 80h, ESC, SO and SI.
inline std::uint32_t nonRomanBytes(__m128i text) {
    const __m128i escapeOrShift =
        _mm_or_si128(_mm_cmpeq_epi8(text, _mm_set1_epi8(escapeByte)),
                     _mm_cmpeq_epi8(_mm_or_si128(text, _mm_set1_epi8(1)), _mm_set1_epi8(shiftIn)));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(text, escapeOrShift)));
}

#endif  // __SSE2__

// Copies the plain bytes at input (none, if the first is not plain) up to end. The output has
// room for sixteen bytes while end is sixteen bytes away, for eight after that.
template <bool (*isPlain)(std::uint8_t), std::uint64_t (*flaggedBytesOf)(std::uint64_t)
#if defined(__SSE2__)
                                             ,
          std::uint32_t (*endsRun)(__m128i)
#endif
          >
inline void copyPlainWindows(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
#if defined(__SSE2__)
    while (end - input >= 16) {
        const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output), text);
        const auto count = static_cast<std::uint32_t>(std::countr_zero(endsRun(text) | 0x10000u));
        input += count;
        output += count;
        if (count != 16) return;
    }
#endif
    copyPlainBytes<flaggedBytesOf, isPlain>(input, end, output);
}

inline void copyAsciiRun(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
#if defined(__SSE2__)
    copyPlainWindows<isAsciiByte, highBytesOf, nonAsciiBytes>(input, end, output);
#else
    copyPlainWindows<isAsciiByte, highBytesOf>(input, end, output);
#endif
}

inline void copyRomanRun(const std::uint8_t*& input, const std::uint8_t* end, std::uint8_t*& output) {
#if defined(__SSE2__)
    copyPlainWindows<isPlainRomanByte, highOrControlBytesOf, nonRomanBytes>(input, end, output);
#else
    copyPlainWindows<isPlainRomanByte, highOrControlBytesOf>(input, end, output);
#endif
}

}  // namespace xel::fast
