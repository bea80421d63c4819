// Every converter called over spans directly, with its state in a value: no pool, no cursor. The
// bytes are those of the same converter over the blocks, whole or cut into pieces of input and
// output down to one byte; a stop at an unconvertible sequence gives its offset; and input that
// writes the most a converter may write fits an output of exactly its bound.
#include <algorithm>
#include <random>

#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/euc_jis.h"
#include "convert/euc_utf8.h"
#include "convert/jis_output.h"
#include "convert/jis_reader.h"
#include "convert/jis_utf8.h"
#include "convert/sjis_euc.h"
#include "convert/sjis_jis.h"
#include "convert/euc_utf16.h"
#include "convert/jis_utf16.h"
#include "convert/sjis_utf16.h"
#include "convert/sjis_utf8.h"
#include "convert/utf16_utf16.h"
#include "convert/utf8_utf16.h"
#include "driver/run_settings.h"
#include "files/kernel_settings.h"
#include "support/settings_for_tests.h"

namespace xel::testing {
namespace {

using SpanConvertersTest = ConverterTest;
using SpanConverter = SpanResult (*)(InputSpan, OutputSpan, ConversionState&, bool);

struct SpanCase {
    const char* name;
    SpanConverter overSpan;
    Converter overBlocks;
    std::uint32_t growth;
    bool readsJis;  // JIS input: the random text holds escapes and shifts
};

const SpanCase spanCases[] = {
    {"sjisToEuc", sjisToEucSpan, sjisToEuc, SjisToEuc::growth, false},
    {"eucToSjis", eucToSjisSpan, eucToSjis, EucToSjis::growth, false},
    {"sjisToJis", sjisToJisSpan, sjisToJis, SjisToJis::growth, false},
    {"eucToJis", eucToJisSpan, eucToJis, EucToJis::growth, false},
    {"jisToSjis", jisToSjisSpan, jisToSjis, JisToSjis::growth, true},
    {"jisToEuc", jisToEucSpan, jisToEuc, JisToEuc::growth, true},
    {"jisToJis", jisToJisSpan, jisToJis, JisToJis::growth, true},
    {"sjisToUtf8", sjisToUtf8Span, sjisToUtf8, SjisToUtf8::growth, false},
    {"eucToUtf8", eucToUtf8Span, eucToUtf8, EucToUtf8::growth, false},
    {"jisToUtf8", jisToUtf8Span, jisToUtf8, JisToUtf8::growth, true},
    {"utf8ToSjis", utf8ToSjisSpan, utf8ToSjis, Utf8ToSjis::growth, false},
    {"utf8ToEuc", utf8ToEucSpan, utf8ToEuc, Utf8ToEuc::growth, false},
    {"utf8ToJis", utf8ToJisSpan, utf8ToJis, Utf8ToJis::growth, false},
    {"sjisToUtf16le", sjisToUtf16leSpan, sjisToUtf16le, SjisToUtf16Little::growth, false},
    {"sjisToUtf16be", sjisToUtf16beSpan, sjisToUtf16be, SjisToUtf16Big::growth, false},
    {"eucToUtf16le", eucToUtf16leSpan, eucToUtf16le, EucToUtf16Little::growth, false},
    {"eucToUtf16be", eucToUtf16beSpan, eucToUtf16be, EucToUtf16Big::growth, false},
    {"jisToUtf16le", jisToUtf16leSpan, jisToUtf16le, JisToUtf16Little::growth, true},
    {"jisToUtf16be", jisToUtf16beSpan, jisToUtf16be, JisToUtf16Big::growth, true},
    {"utf8ToUtf16le", utf8ToUtf16leSpan, utf8ToUtf16le, Utf8ToUtf16<ByteOrder::little>::growth, false},
    {"utf8ToUtf16be", utf8ToUtf16beSpan, utf8ToUtf16be, Utf8ToUtf16<ByteOrder::big>::growth, false},
    {"utf16leToSjis", utf16leToSjisSpan, utf16leToSjis, Utf16LittleToSjis::growth, false},
    {"utf16beToSjis", utf16beToSjisSpan, utf16beToSjis, Utf16BigToSjis::growth, false},
    {"utf16leToEuc", utf16leToEucSpan, utf16leToEuc, Utf16LittleToEuc::growth, false},
    {"utf16beToEuc", utf16beToEucSpan, utf16beToEuc, Utf16BigToEuc::growth, false},
    {"utf16leToJis", utf16leToJisSpan, utf16leToJis, Utf16LittleToJis::growth, false},
    {"utf16beToJis", utf16beToJisSpan, utf16beToJis, Utf16BigToJis::growth, false},
    {"utf16leToUtf8", utf16leToUtf8Span, utf16leToUtf8, Utf16ToUtf8<ByteOrder::little>::growth, false},
    {"utf16beToUtf8", utf16beToUtf8Span, utf16beToUtf8, Utf16ToUtf8<ByteOrder::big>::growth, false},
    {"utf16leToUtf16be", utf16leToUtf16beSpan, utf16leToUtf16be, Utf16LittleToUtf16Big::growth, false},
    {"utf16beToUtf16le", utf16beToUtf16leSpan, utf16beToUtf16le, Utf16BigToUtf16Little::growth, false},
    {"utf16leToUtf16le", utf16leToUtf16leSpan, utf16leToUtf16le, Utf16LittleToUtf16Little::growth, false},
    {"utf16beToUtf16be", utf16beToUtf16beSpan, utf16beToUtf16be, Utf16BigToUtf16Big::growth, false},
    {"utf8ToMarkedUtf8", utf8ToMarkedUtf8Span, utf8ToMarkedUtf8, Utf8ToMarkedUtf8::growth, false},
};

const SpanCase& spanCase(const std::string& name) {
    return *std::find_if(std::begin(spanCases), std::end(spanCases), [&](const SpanCase& c) { return c.name == name; });
}

struct SpanRun {
    Bytes output;
    ConversionStop stop = ConversionStop::inputEnd;
    std::size_t stoppedAt = 0;  // input offset of an unconvertible sequence
};

// The whole input through spans of at most inputPiece bytes into outputs of outputPiece bytes
// (room for the most any character writes, 24 bytes), as a worker would call them: the next piece of input once one is
// used up, more room once the output is full, and the end of the text after the last piece.
SpanRun convertInPieces(SpanConverter convert, const Bytes& input, std::size_t inputPiece, std::size_t outputPiece) {
    ConversionState state = startConversion(kernelSettingsOfRun().conversion);
    SpanRun run;
    std::size_t offset = 0;
    for (;;) {
        const std::size_t length = std::min(inputPiece, input.size() - offset);
        const bool last = offset + length == input.size();
        Bytes room(outputPiece);
        const SpanResult result = convert(InputSpan(input.data() + offset, length), OutputSpan(room), state, last);
        EXPECT_LE(result.read, length);
        EXPECT_LE(result.written, room.size());
        run.output.insert(run.output.end(), room.begin(), room.begin() + static_cast<std::ptrdiff_t>(result.written));
        if (result.stop == ConversionStop::unconvertible) {
            run.stop = result.stop;
            run.stoppedAt = offset + result.read;
            return run;
        }
        if (result.stop == ConversionStop::outputFull && result.read == 0 && result.written == 0) {
            ADD_FAILURE() << "no progress with " << outputPiece << " bytes of room";
            return run;
        }
        offset += result.read;
        if (result.stop == ConversionStop::inputEnd) {
            EXPECT_EQ(result.read, length) << "a span left input unread without carrying it";
            if (last) return run;
        }
    }
}

// Random text of the input's code: mostly ASCII and line ends, bytes from 80h of every kind, and
// for JIS the escapes and shifts of the reader.
Bytes randomText(std::uint32_t seed, bool readsJis, std::size_t size) {
    static const Bytes escapes[] = {{0x1B, '$', 'B'}, {0x1B, '(', 'B'}, {0x1B, '(', 'J'}, {0x1B, '(', 'I'},
                                    {0x1B, 'K'},      {0x1B, 'H'},      {0x0E},           {0x0F}};
    std::mt19937 random(seed);  // 32-bit results
    Bytes text;
    while (text.size() < size) {
        const auto kind = static_cast<unsigned>(random() % 10);
        if (kind < 4) {
            text.push_back(static_cast<std::uint8_t>('a' + random() % 26));
        } else if (kind == 4) {
            text.push_back('\n');
        } else if (readsJis && kind == 5) {
            const Bytes& escape = escapes[random() % std::size(escapes)];
            text.insert(text.end(), escape.begin(), escape.end());
        } else if (readsJis && kind < 8) {
            text.push_back(static_cast<std::uint8_t>(0x21 + random() % 0x5E));
        } else {
            text.push_back(static_cast<std::uint8_t>(0x80 + random() % 0x80));
        }
    }
    return text;
}

// Over spans, whole or in pieces down to a byte of input and the room of one character, each converter writes what it
// writes over the blocks, in 8-bit and 7-bit mode, replacing and stopping; a stop comes at the same place.
TEST_F(SpanConvertersTest, SpansWriteWhatTheBlocksWrite) {
    for (const SpanCase& c : spanCases) {
        SCOPED_TRACE(c.name);
        for (const bool sevenBit : {false, true}) {
            for (const bool replacing : {true, false}) {
                settingsForTests().sevenBit = sevenBit;
                settingsForTests().replaceUnconvertible = replacing;
                for (std::uint32_t seed = 1; seed <= 3; ++seed) {
                    const Bytes input = randomText(seed, c.readsJis, 3000);
                    const FileRun blocks = runFile(input, c.overBlocks);
                    struct Pieces {
                        std::size_t input;
                        std::size_t output;
                    };
                    for (const Pieces pieces : {Pieces{input.size(), 8 * input.size()}, Pieces{1, 24}, Pieces{2, 25},
                                                Pieces{3, 31}, Pieces{5, 64}, Pieces{1000, 24}}) {
                        SCOPED_TRACE(::testing::Message()
                                     << "seed " << seed << ", pieces " << pieces.input << "/" << pieces.output
                                     << (sevenBit ? ", 7-bit" : "") << (replacing ? ", replacing" : ""));
                        const SpanRun spans = convertInPieces(c.overSpan, input, pieces.input, pieces.output);
                        EXPECT_EQ(toHex(spans.output), toHex(blocks.output));
                        EXPECT_EQ(spans.stop == ConversionStop::unconvertible, blocks.unconvertible);
                    }
                }
            }
        }
    }
}

// A stop gives the offset of the sequence that cannot be converted, the output the conversion
// of the text before it (a JIS run closed); a sequence cut by the end of a span is carried and
// stops the next call at offset 0.
TEST_F(SpanConvertersTest, SpanStopsAtTheOffsetOfAnUnconvertibleSequence) {
    struct StopCase {
        const char* converter;
        const char* input;
        std::size_t offset;
        const char* written;
    };
    const StopCase cases[] = {
        {"sjisToUtf8", "41 42 A0 43", 2, "41 42"},
        {"sjisToUtf8", "88 9F 81", 2, "E4 BA 9C"},  // a lead byte at the end of the text
        {"eucToUtf8", "41 B0 A1 FF 41", 3, "41 E4 BA 9C"},
        {"jisToUtf8", "41 42 1B 7A 43", 2, "41 42"},
        {"utf8ToSjis", "41 42 F0 9F 98 80 43", 2, "41 42"},
        {"utf8ToEuc", "E4 BA 9C C0 AF", 3, "B0 A1"},
        {"utf8ToJis", "E4 BA 9C F0 9F 98 80", 3, "1B 24 42 30 21 1B 28 4A"},
        // UTF-16: an unpaired surrogate, a pair with no Shift-JIS form, an odd byte at the end;
        // the output begins with its mark, the input's mark is left out.
        {"utf16leToSjis", "FF FE 41 00 00 D8 42 00", 4, "41"},
        {"utf16beToSjis", "FE FF 00 41 D8 3D DE 00", 4, "41"},
        {"utf16leToUtf8", "41 00 42", 2, "41"},
        {"utf16leToEuc", "00 DC 41 00", 0, ""},
        {"utf16beToJis", "4E 9C 00 E9", 2, "1B 24 42 30 21 1B 28 4A"},
        {"utf16leToUtf16be", "FF FE 41 00 3D D8", 4, "FE FF 00 41"},
        {"sjisToUtf16le", "41 A0", 1, "FF FE 41 00"},
        {"utf8ToUtf16be", "EF BB BF E4 BA 9C C0 41", 6, "FE FF 4E 9C"},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.converter << " " << c.input);
        const Bytes input = hex(c.input);
        Bytes output(64);
        ConversionState state = startConversion(kernelSettingsOfRun().conversion);
        const SpanResult result = spanCase(c.converter).overSpan(input, output, state, true);
        EXPECT_EQ(result.stop, ConversionStop::unconvertible);
        EXPECT_EQ(result.read, c.offset);
        output.resize(result.written);
        EXPECT_EQ(toHex(output), toHex(hex(c.written)));
    }

    ConversionState state = startConversion(kernelSettingsOfRun().conversion);
    Bytes output(16);
    const Bytes first = hex("41 F0 9F");
    const Bytes second = hex("98 80 43");
    const SpanResult cut = utf8ToSjisSpan(first, output, state, false);
    EXPECT_EQ(cut.stop, ConversionStop::inputEnd);
    EXPECT_EQ(cut.read, 3u);
    EXPECT_EQ(cut.written, 1u);
    EXPECT_EQ(state.carriedCount, 2);
    const SpanResult stopped = utf8ToSjisSpan(second, output, state, true);
    EXPECT_EQ(stopped.stop, ConversionStop::unconvertible);
    EXPECT_EQ(stopped.read, 0u);
    EXPECT_EQ(stopped.written, 0u);
}

// Input that writes the most each converter may write for a byte (growth) converts whole into
// an output of exactly growth bytes for each input byte, nothing written past it, and the bytes
// are those of the blocks. Where a character reaches the bound, one byte less of output stops
// the span with the output full.
TEST_F(SpanConvertersTest, WorstCaseInputFitsTheBound) {
    struct WorstCase {
        const char* converter;
        const char* unit;  // repeated
        bool sevenBit;
        bool reachesBound;  // every unit writes growth bytes for each byte it reads
    };
    const WorstCase cases[] = {
        {"sjisToEuc", "B1", false, true},                   // a kana byte gains 8E
        {"eucToSjis", "41", false, true},                   // nothing grows
        {"sjisToJis", "88 9F B1", true, false},             // a kana byte after a run: ESC ( J, SO, the byte
        {"eucToJis", "B0 A1 80", true, false},              // a byte from 80h after a run, as above
        {"jisToSjis", "1B 7A", false, false},               // an escape passed on
        {"jisToEuc", "B1", false, true},                    // an 8-bit roman byte gains 8E
        {"jisToJis", "B1 41", true, true},                  // SO and the byte, SI and the byte
        {"sjisToUtf8", "B1", false, true},                  // a kana byte as three bytes
        {"eucToUtf8", "80", false, true},                   // replaced by U+FFFD
        {"jisToUtf8", "B1", false, true},                   // an 8-bit kana byte as three bytes
        {"utf8ToSjis", "80", false, true},                  // replaced by the geta mark
        {"utf8ToEuc", "80", false, true},                   // replaced by the geta mark
        {"utf8ToJis", "EF BD B1 80", true, false},          // after a shifted kana: SI, kanji-in, geta mark
        {"sjisToUtf16le", "41", false, true},               // a byte as a unit
        {"eucToUtf16be", "80", false, true},                // replaced by U+FFFD
        {"jisToUtf16le", "B1", false, true},                // an 8-bit kana byte as a unit
        {"utf8ToUtf16le", "80", false, true},               // replaced by U+FFFD
        {"utf8ToUtf16be", "41", false, true},               // a byte as a unit
        {"utf16leToSjis", "41 00", false, false},           // a unit as a byte
        {"utf16beToEuc", "FF 61", false, false},            // a half-width kana as 8E and the byte
        {"utf16leToEuc", "00 E0", false, false},            // the user-defined area as 8F and two bytes
        {"utf16leToJis", "61 FF 41 00", true, false},       // SO, the kana, SI and the byte
        {"utf16beToUtf8", "30 42", false, false},           // a unit as three bytes
        {"utf16leToUtf8", "00 DC", false, false},           // an unpaired surrogate as U+FFFD
        {"utf16leToUtf16be", "3D D8 00 DE", false, false},  // a pair as a pair
        {"utf8ToMarkedUtf8", "E3 81 82", false, true},      // every byte as it is
    };
    constexpr std::uint8_t guard = 0xA5;
    constexpr std::size_t guardBytes = 64;
    for (const WorstCase& c : cases) {
        SCOPED_TRACE(c.converter);
        const SpanCase& converter = spanCase(c.converter);
        settingsForTests().sevenBit = c.sevenBit;
        settingsForTests().replaceUnconvertible = true;
        Bytes input;
        const Bytes unit = hex(c.unit);
        while (input.size() < 600) input.insert(input.end(), unit.begin(), unit.end());
        // The byte order mark of Unicode output comes on top of the bound, once, at the start.
        Bytes markRoom(8);
        ConversionState markState = startConversion(kernelSettingsOfRun().conversion);
        const std::size_t markBytes = converter.overSpan({}, markRoom, markState, true).written;
        const std::size_t bound = converter.growth * input.size() + markBytes;
        Bytes output(bound + guardBytes, guard);
        ConversionState state = startConversion(kernelSettingsOfRun().conversion);
        const SpanResult result = converter.overSpan(input, OutputSpan(output.data(), bound), state, true);
        EXPECT_EQ(result.stop, ConversionStop::inputEnd);
        EXPECT_EQ(result.read, input.size());
        EXPECT_LE(result.written, bound);
        EXPECT_TRUE(std::all_of(output.begin() + static_cast<std::ptrdiff_t>(bound), output.end(),
                                [](std::uint8_t byte) { return byte == guard; }))
            << "written past the output";
        output.resize(result.written);
        EXPECT_EQ(toHex(output), toHex(runFile(input, converter.overBlocks).output));
        if (c.reachesBound) {
            EXPECT_EQ(result.written, bound);
            state = startConversion(kernelSettingsOfRun().conversion);
            Bytes tooSmall(bound - 1);
            EXPECT_EQ(converter.overSpan(input, tooSmall, state, true).stop, ConversionStop::outputFull);
        }
    }
}

}  // namespace
}  // namespace xel::testing
