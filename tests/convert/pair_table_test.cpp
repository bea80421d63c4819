// The pair table: each entry's two forms write the same bytes and stop at the same place, and
// the converter of a file is the copy exactly where the text is already in the target's form.
#include "convert/pair_table.h"

#include <string>

#include "convert/conversion_harness.h"
#include "convert/dispatch.h"
#include "convert/file_conversion.h"
#include "convert/in_memory_files.h"
#include "driver/run_settings.h"
#include "files/kernel_settings.h"

namespace xel::testing {
namespace {

using PairTableTest = ConverterTest;

// A line of each code: ASCII, half-width kana, a kanji, a hiragana and a CR LF; then the same
// with something the other side lacks (no character of Shift-JIS, EUC or JIS begins A0, FF or
// ESC z; no legacy code holds U+1F600).
struct CodeTexts {
    std::uint8_t code;
    const char* mixed;
    const char* lacking;
};

const CodeTexts codeTexts[] = {
    {codeSjis, "61 0A B1 88 9F 82 A0 0D 0A 7E", "61 0A B1 88 9F A0 41 0D 0A"},
    {codeEuc, "61 0A 8E B1 B0 A1 A4 A2 0D 0A 7E", "61 0A 8E B1 B0 A1 FF 41 0D 0A"},
    {codeJis, "61 0A 1B 28 49 31 1B 28 42 1B 24 42 30 21 24 22 1B 28 42 0D 0A 7E",
     "61 0A 1B 24 42 30 21 1B 28 42 1B 7A 41 0D 0A"},
    {codeUtf8, "61 0A EF BD B1 E4 BA 9C E3 81 82 0D 0A 7E", "61 0A E4 BA 9C F0 9F 98 80 41 0D 0A"},
    {codeUtf16Little, "FF FE 61 00 0A 00 71 FF 9C 4E 42 30 0D 00 0A 00 7E 00",
     "FF FE 61 00 0A 00 9C 4E 3D D8 00 DE 41 00 0D 00 0A 00"},
    {codeUtf16Big, "FE FF 00 61 00 0A FF 71 4E 9C 30 42 00 0D 00 0A 00 7E",
     "FE FF 00 61 00 0A 4E 9C D8 3D DE 00 00 41 00 0D 00 0A"},
    // Text of no code is 7-bit: nothing in it is lacking anywhere.
    {codeUndetermined, "61 0A 1B 5B 33 31 6D 62 0D 0A 7E", nullptr},
};

bool isUnicode(std::uint8_t code) { return code == codeUtf8 || isUtf16Code(code); }

struct SpanOutcome {
    Bytes output;
    bool unconvertible = false;
};

// The whole text in one span with room for all of it, as a worker converts a piece.
SpanOutcome convertOverSpan(SpanConverter convert, const Bytes& input) {
    ConversionState state = startConversion(kernelSettingsOfRun().conversion);
    Bytes room(8 * input.size() + 16);
    const SpanResult result = convert(input, room, state, true);
    room.resize(result.written);
    return {room, result.stop == ConversionStop::unconvertible};
}

// Every entry has both forms. Without /R the text with a character the other side lacks stops
// exactly between a legacy code and Unicode; with /R nothing stops.
TEST_F(PairTableTest, BothFormsOfEveryEntryWriteTheSameBytes) {
    for (std::size_t index = 0; index < pairCount(); ++index) {
        const PairEntry entry = pairEntry(index);
        const CodeTexts* texts = nullptr;
        for (const CodeTexts& candidate : codeTexts) {
            if (candidate.code == entry.inputCode) texts = &candidate;
        }
        ASSERT_NE(texts, nullptr) << "no text of code " << int{entry.inputCode};
        // A pair converted over the blocks but copied over spans would write other bytes on the
        // parallel road and from standard input.
        ASSERT_NE(entry.converter.overBlocks, nullptr);
        ASSERT_NE(entry.converter.overSpan, nullptr);
        // The lookup by codes finds this entry.
        EXPECT_EQ(converterForPair(entry.inputCode, entry.outputCode).overBlocks, entry.converter.overBlocks);
        EXPECT_EQ(converterForPair(entry.inputCode, entry.outputCode).overSpan, entry.converter.overSpan);
        for (const bool replacing : {false, true}) {
            runSettings.replaceUnconvertible = replacing;
            runSettings.inputCode = static_cast<KanjiCode>(entry.inputCode);
            runSettings.outputCode = static_cast<KanjiCode>(entry.outputCode);
            for (const char* text : {texts->mixed, texts->lacking}) {
                if (text == nullptr) continue;
                SCOPED_TRACE(::testing::Message() << int{entry.inputCode} << "->" << int{entry.outputCode} << " "
                                                  << text << (replacing ? " /R" : ""));
                const Bytes input = hex(text);
                const FileRun blocks = runFile(input, entry.converter.overBlocks);
                const SpanOutcome spans = convertOverSpan(entry.converter.overSpan, input);
                EXPECT_EQ(toHex(spans.output), toHex(blocks.output));
                EXPECT_EQ(spans.unconvertible, blocks.unconvertible);
                const bool stops =
                    text == texts->lacking && !replacing && isUnicode(entry.inputCode) != isUnicode(entry.outputCode);
                EXPECT_EQ(blocks.unconvertible, stops);
                if (text == texts->mixed && entry.inputCode != entry.outputCode) {
                    EXPECT_NE(blocks.output, input) << "copied";
                }
            }
        }
    }
}

// The converter that every road takes for a file: the pair's entry, or the copy for binary
// input, a pair the table lacks, and UTF-8 or UTF-16 that already begins with the mark the
// output takes.
TEST_F(PairTableTest, FileConverterCopiesTextAlreadyInTheTargetForm) {
    struct Case {
        std::uint8_t input;
        std::uint8_t output;
        bool binary;
        bool utf8Mark;  // /WB
        const char* text;
        PairConverter expected;
    };
    const PairConverter copy{};
    const Case cases[] = {
        {codeSjis, codeEuc, false, false, "88 9F", {sjisToEuc, sjisToEucSpan}},
        {codeSjis, codeEuc, true, false, "88 9F", copy},
        {codeSjis, codeSjis, false, false, "88 9F", copy},
        {codeJis, codeJis, false, false, "41", {jisToJis, jisToJisSpan}},
        {codeUnidentified, codeUtf8, false, false, "41", copy},
        {codeUndetermined, codeEuc, false, false, "41", copy},
        {codeUndetermined, codeUtf16Big, false, false, "41", {utf8ToUtf16be, utf8ToUtf16beSpan}},
        {codeUtf8, codeUtf8, false, false, "41", {utf8ToUtf8, nullptr}},
        {codeUtf8, codeUtf8, false, true, "EF BB BF 41", {utf8ToUtf8, nullptr}},
        {codeUtf8, codeUtf8, false, true, "41", {utf8ToMarkedUtf8, utf8ToMarkedUtf8Span}},
        {codeUtf16Little, codeUtf16Little, false, false, "FF FE 41 00", copy},
        {codeUtf16Little, codeUtf16Little, false, false, "41 00", {utf16leToUtf16le, utf16leToUtf16leSpan}},
        {codeUtf16Big, codeUtf16Big, false, false, "FF FE 41 00", {utf16beToUtf16be, utf16beToUtf16beSpan}},
        {codeUtf16Big, codeUtf16Little, false, false, "FE FF 00 41", {utf16beToUtf16le, utf16beToUtf16leSpan}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.input} << "->" << int{c.output} << " " << c.text
                                          << (c.binary ? " binary" : "") << (c.utf8Mark ? " /WB" : ""));
        runSettings.inputCode = static_cast<KanjiCode>(c.input);
        runSettings.outputCode = static_cast<KanjiCode>(c.output);
        runSettings.utf8ByteOrderMark = c.utf8Mark;
        memory_files::nextFile.isBinary = c.binary;
        memory_files::resetFiles(hex(c.text));
        memory_files::readFirstChunk();
        const PairConverter chosen = fileConverter(memory_files::conversion());
        EXPECT_EQ(chosen.overBlocks, c.expected.overBlocks);
        EXPECT_EQ(chosen.overSpan, c.expected.overSpan);
    }
}

}  // namespace
}  // namespace xel::testing
