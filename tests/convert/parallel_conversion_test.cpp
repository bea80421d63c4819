// The parallel road against the one-thread road, on the same input under the in-memory files:
// the bytes and the writes handed to writeBlock (each length, and which are final), the stop,
// nulByteRead, a stopped output and the error that ends the run must all be the same, for every
// pair of codes, the settings that change what a converter writes, pools of one and two blocks
// of capacity and pieces from a few bytes up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "convert/converters.h"
#include "convert/dispatch.h"
#include "convert/file_port.h"
#include "convert/in_memory_files.h"
#include "convert/pair_table.h"
#include "convert/parallel_conversion.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "properties/generated_text.h"
#include "properties/reference_utf16.h"
#include "report/run_end.h"
#include "support/dictionary_corpus.h"

namespace xel::testing {
namespace {

using memory_files::files;

struct Outcome {
    Bytes output;
    std::vector<std::uint32_t> writeLengths;
    std::vector<bool> finalWrites;
    int gatheredWrites = 0;
    ConversionStop stop = ConversionStop::inputEnd;
    bool nul = false;
    bool stopped = false;
    int error = -1;  // the code failWith ended the run with
};

// How the output takes what is written.
struct OutputLimit {
    memory_files::OutputKind kind = memory_files::OutputKind::disk;
    std::optional<std::size_t> room;
};

struct Input {
    const Bytes* text;
    bool nulMeansBinary = false;
    OutputLimit limit = {};
};

template <class Convert>
Outcome runOnce(const Input& input, Convert convert) {
    memory_files::nextFile.nulMeansBinary = input.nulMeansBinary;
    memory_files::nextFile.isBinary = false;
    memory_files::resetFiles(*input.text);
    files.outputKind = input.limit.kind;
    files.outputRoom = input.limit.room;
    FileConversion& file = memory_files::conversion();
    Outcome outcome;
    try {
        memory_files::readFirstChunk();
        outcome.stop = convert(file);
        outcome.nul = file.nulByteRead;
        outcome.stopped = file.plan.outputStopped;
        if (!outcome.nul && !outcome.stopped) memory_files::writeRemainingOutput();
    } catch (const RunEnd& end) {
        outcome.error = end.exitCode;
    }
    outcome.output = files.output;
    outcome.writeLengths = files.writeLengths;
    outcome.finalWrites = files.finalWrites;
    outcome.gatheredWrites = files.gatheredWrites;
    return outcome;
}

::testing::AssertionResult sameOutcome(const Outcome& parallel, const Outcome& serial) {
    if (::testing::AssertionResult bytes = sameBytes(parallel.output, serial.output); !bytes) return bytes;
    if (parallel.writeLengths != serial.writeLengths || parallel.finalWrites != serial.finalWrites) {
        return ::testing::AssertionFailure()
               << "the writes differ: " << parallel.writeLengths.size() << " against " << serial.writeLengths.size();
    }
    if (parallel.stop != serial.stop || parallel.nul != serial.nul || parallel.stopped != serial.stopped ||
        parallel.error != serial.error) {
        return ::testing::AssertionFailure()
               << "stop " << static_cast<int>(parallel.stop) << "/" << static_cast<int>(serial.stop) << " nul "
               << parallel.nul << "/" << serial.nul << " stopped " << parallel.stopped << "/" << serial.stopped
               << " error " << parallel.error << "/" << serial.error;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult bothRoadsAgree(const Input& input, std::size_t pieceBytes, unsigned threads = 3) {
    const Outcome serial = runOnce(input, [](FileConversion& file) { return dispatchConversion(file); });
    const Outcome parallel = runOnce(input, [&](FileConversion& file) {
        return *convertInParallel(file, fileConverter(file).overSpan, file.inputCode == codeJis,
                                  conversionSettingsOf(file), ParallelSettings{threads, pieceBytes});
    });
    return sameOutcome(parallel, serial);
}

// Lines of the given text: an LF after a random stretch, put between bytes wherever it falls,
// so that some cut a character in two.
Bytes withLines(Bytes text, std::uint32_t seed, std::uint32_t longest = 120) {
    std::mt19937 engine(seed);
    for (std::size_t at = engine() % longest; at < text.size(); at += 1 + engine() % longest) text[at] = '\n';
    return text;
}

// JIS as a writer of its own might send it: runs that go on over line ends, SO and SI, kana
// after ESC ( I, escapes that the reader passes on, and escapes cut by nothing in particular.
Bytes jisMixture(std::size_t length, std::uint32_t seed) {
    std::mt19937 engine(seed);
    const std::vector<Bytes> parts = {
        {0x1B, '$', 'B'}, {0x1B, '(', 'B'}, {0x1B, '(', 'J'}, {0x1B, '(', 'I'}, {0x1B, '$', '@'},
        {0x1B, 'K'},      {0x1B, 'H'},      {0x0E},           {0x0F},           {'\n'},
        {0x1B, '(', 'Q'}, {'\r', '\n'},     {0x30, 0x21},     {0x46, 0x7E},     {'a', 'b', 'c'},
    };
    Bytes text;
    while (text.size() < length) {
        const auto pick = static_cast<std::size_t>(engine() % 40);
        if (pick < parts.size()) {
            const Bytes& part = parts[pick];
            text.insert(text.end(), part.begin(), part.end());
        } else {
            text.push_back(static_cast<std::uint8_t>(0x21 + engine() % 0x5E));
        }
    }
    return text;
}

struct Pair {
    KanjiCode from;
    KanjiCode to;
};

constexpr Pair allPairs[] = {
    {codeSjis, codeEuc},  {codeSjis, codeJis}, {codeSjis, codeUtf8}, {codeEuc, codeSjis}, {codeEuc, codeJis},
    {codeEuc, codeUtf8},  {codeJis, codeSjis}, {codeJis, codeEuc},   {codeJis, codeJis},  {codeJis, codeUtf8},
    {codeUtf8, codeSjis}, {codeUtf8, codeEuc}, {codeUtf8, codeJis},
};

// The settings that change what a converter writes: /R, /7 and the four JIS escape pairs.
struct ConverterOptions {
    bool replace;
    bool sevenBit;
    std::uint16_t kanjiIn;
    std::uint16_t kanjiOut;
};

constexpr ConverterOptions optionSets[] = {
    {false, false, escapeWord('$', 'B'), escapeWord('(', 'J')},
    {true, true, escapeWord('$', 'B'), escapeWord('(', 'B')},
    {false, true, escapeWord('$', '@'), escapeWord('(', 'J')},
    {true, false, escapeWord(0, 'K'), escapeWord(0, 'H')},
};

class ParallelConversion : public ::testing::Test {
protected:
    void SetUp() override { runSettings = RunSettings{}; }
    void TearDown() override {
        usePool(22);
        runSettings = RunSettings{};
    }
    static void usePool(int blocks) { sizeBlockPoolForTests(memory_files::pool, blocks * 32768 + 1024); }
    static void choose(Pair pair, const ConverterOptions& options) {
        runSettings.inputCode = pair.from;
        runSettings.outputCode = pair.to;
        runSettings.replaceUnconvertible = options.replace;
        runSettings.sevenBit = options.sevenBit;
        runSettings.jisKanjiIn = options.kanjiIn;
        runSettings.jisKanjiOut = options.kanjiOut;
    }
};

// Text of each input code: well-formed with lines, malformed bytes, and for UTF-8 characters that
// the legacy codes cannot hold (so that the first one stops the conversion, or is replaced).
Bytes textIn(KanjiCode code, int kind, std::size_t length, std::uint32_t seed) {
    TextGenerator generator(seed);
    if (kind == 1) return withLines(generator.anyBytes(length), seed);
    switch (code) {
        case codeSjis:
            return withLines(generator.validSjis(length), seed);
        case codeEuc:
            return withLines(generator.validEuc(length), seed);
        case codeJis:
            return jisMixture(length, seed);
        default: {
            Bytes text = withLines(generator.utf8Holdable(length, codeSjis), seed);
            if (kind == 2) {
                const Bytes unconvertible = {0xF0, 0x9F, 0x98, 0x80};  // U+1F600 is in no legacy code
                text.insert(text.begin() + static_cast<std::ptrdiff_t>(length * 2 / 3), unconvertible.begin(),
                            unconvertible.end());
            }
            return text;
        }
    }
}

TEST_F(ParallelConversion, EveryPairWritesWhatOneThreadWrites) {
    for (const int blocks : {3, 4}) {
        usePool(blocks);
        for (const Pair pair : allPairs) {
            for (int kind = 0; kind < 3; ++kind) {
                const Bytes text = textIn(pair.from, kind, 150000, static_cast<std::uint32_t>(kind * 31 + pair.from));
                for (const ConverterOptions& options : optionSets) {
                    choose(pair, options);
                    for (const std::size_t pieceBytes : {3u, 50u, 4000u, 0u}) {
                        EXPECT_TRUE(bothRoadsAgree({&text}, pieceBytes))
                            << "pair " << int{pair.from} << "->" << int{pair.to} << " kind " << kind << " pool "
                            << blocks << " pieces " << pieceBytes << " replace " << options.replace;
                    }
                }
            }
        }
    }
}

// UTF-16 text with its mark (kind 0), without (kind 1, as /IW16 reads it) or with an unpaired
// surrogate two thirds in (kind 2): the UTF-8 text of textIn as units.
Bytes utf16TextIn(KanjiCode code, int kind, std::size_t length, std::uint32_t seed) {
    const bool little = code == codeUtf16Little;
    Bytes text;
    if (kind != 1) reference::appendUtf16(text, 0xFEFF, little);
    const std::vector<std::int32_t> codePoints = reference::utf8CodePoints(textIn(codeUtf8, 0, length, seed));
    for (std::size_t i = 0; i < codePoints.size(); ++i) {
        if (kind == 2 && i == codePoints.size() * 2 / 3) reference::appendUtf16(text, 0xD800, little);
        reference::appendUtf16(text, static_cast<std::uint32_t>(codePoints[i]), little);
    }
    return text;
}

// UTF-16 on the threads, read and written: cut between units, never inside a surrogate pair,
// its mark stepped over or written once at the start of the text.
TEST_F(ParallelConversion, Utf16WritesWhatOneThreadWrites) {
    const Pair pairs[] = {
        {codeUtf16Little, codeSjis}, {codeUtf16Big, codeEuc},         {codeUtf16Little, codeJis},
        {codeUtf16Big, codeUtf8},    {codeUtf16Little, codeUtf16Big}, {codeUtf16Big, codeUtf16Big},
        {codeSjis, codeUtf16Little}, {codeEuc, codeUtf16Big},         {codeJis, codeUtf16Little},
        {codeUtf8, codeUtf16Big},
    };
    for (const int blocks : {3, 4}) {
        usePool(blocks);
        for (const Pair pair : pairs) {
            for (int kind = 0; kind < 3; ++kind) {
                const auto seed = static_cast<std::uint32_t>(kind * 31 + pair.from);
                const Bytes text = isUtf16Code(pair.from) ? utf16TextIn(pair.from, kind, 150000, seed)
                                                          : textIn(pair.from, kind, 150000, seed);
                for (const ConverterOptions& options : {optionSets[0], optionSets[1]}) {
                    choose(pair, options);
                    // UTF-16 with its mark into its own byte order is copied, on one thread.
                    memory_files::resetFiles(text);
                    memory_files::readFirstChunk();
                    if (fileConverter(memory_files::conversion()).overSpan == nullptr) continue;
                    for (const std::size_t pieceBytes : {3u, 50u, 4000u, 0u}) {
                        EXPECT_TRUE(bothRoadsAgree({&text}, pieceBytes))
                            << "pair " << int{pair.from} << "->" << int{pair.to} << " kind " << kind << " pool "
                            << blocks << " pieces " << pieceBytes << " replace " << options.replace;
                    }
                }
            }
        }
    }
    // The NUL of UTF-16 is a unit: zero bytes of ASCII units are none, a unit 0000 in a later
    // chunk ends the input there on both roads.
    usePool(3);
    choose({codeUtf16Little, codeUtf8}, optionSets[0]);
    Bytes ascii;
    for (int i = 0; i < 60000; ++i) reference::appendUtf16(ascii, i % 50 == 0 ? '\n' : 'a', true);
    EXPECT_TRUE(bothRoadsAgree({&ascii, true}, 700));
    ascii[70000] = 0;
    ascii[70001] = 0;
    EXPECT_TRUE(bothRoadsAgree({&ascii, true}, 700));
}

// The parallel road takes its converter from the pair table's entry of the file, as the
// one-thread road does: a large file of every pair in the table goes on threads, to the same
// bytes; one already in the target's form is left to the one-thread road's copy.
TEST_F(ParallelConversion, EveryPairOfTheTableGoesOnThreads) {
    usePool(3);
    runSettings.threadCount = 3;
    const auto textOf = [](const PairEntry& entry) {
        // UTF-8 and UTF-16 into themselves are converted only where the mark is missing.
        const bool sameCode = entry.inputCode == entry.outputCode;
        const auto code = static_cast<KanjiCode>(entry.inputCode);
        if (isUtf16Code(code)) return utf16TextIn(code, sameCode ? 1 : 0, 150000, 3);
        if (code == codeUndetermined) {  // 7-bit text of no code
            Bytes ascii;
            for (int i = 0; i < 150000; ++i)
                ascii.push_back(static_cast<std::uint8_t>(i % 61 == 0 ? '\n' : 'a' + i % 26));
            return ascii;
        }
        return textIn(code, 0, 150000, 3);
    };
    const auto runThreaded = [](bool& taken) {
        return [&taken](FileConversion& file) {
            taken = dispatchParallelConversion(file);
            if (!taken) return dispatchConversion(file);
            return file.unconvertibleFound ? ConversionStop::unconvertible : ConversionStop::inputEnd;
        };
    };
    for (std::size_t index = 0; index < pairCount(); ++index) {
        const PairEntry entry = pairEntry(index);
        SCOPED_TRACE(::testing::Message() << int{entry.inputCode} << "->" << int{entry.outputCode});
        choose({static_cast<KanjiCode>(entry.inputCode), static_cast<KanjiCode>(entry.outputCode)}, optionSets[0]);
        runSettings.utf8ByteOrderMark = entry.inputCode == codeUtf8 && entry.outputCode == codeUtf8;
        const Bytes text = textOf(entry);
        bool taken = false;
        const Outcome parallel = runOnce({&text}, runThreaded(taken));
        EXPECT_TRUE(taken);
        EXPECT_TRUE(
            sameOutcome(parallel, runOnce({&text}, [](FileConversion& file) { return dispatchConversion(file); })));
    }
    for (const Pair copied : {Pair{codeSjis, codeSjis}, Pair{codeUtf16Big, codeUtf16Big}}) {
        choose(copied, optionSets[0]);
        const Bytes text =
            isUtf16Code(copied.from) ? utf16TextIn(copied.from, 0, 150000, 3) : textIn(copied.from, 0, 150000, 3);
        bool taken = true;
        const Outcome outcome = runOnce({&text}, runThreaded(taken));
        EXPECT_FALSE(taken) << int{copied.from};
        EXPECT_TRUE(outcome.output == text) << int{copied.from};
    }
}

// Two-block mode, whose chunks are a single block, and a text that ends right at a chunk's end.
TEST_F(ParallelConversion, TwoBlockModeAndTextEndingOnAChunk) {
    usePool(2);
    for (const Pair pair : allPairs) {
        choose(pair, optionSets[0]);
        for (const std::size_t length : {std::size_t{3 * 32768}, std::size_t{100001}}) {
            Bytes text = textIn(pair.from, 0, length + 10, 7);
            text.resize(length);
            EXPECT_TRUE(bothRoadsAgree({&text}, 1000)) << int{pair.from} << "->" << int{pair.to} << " " << length;
        }
    }
}

// A NUL in a later chunk of a file converted in place: the input ends at that chunk, as the
// one-thread road ends it; before that, a character that cannot be converted decides instead.
TEST_F(ParallelConversion, NulInALaterChunkAndTheFirstStopDecides) {
    usePool(3);
    for (const Pair pair : {Pair{codeSjis, codeEuc}, Pair{codeJis, codeUtf8}, Pair{codeUtf8, codeSjis}}) {
        choose(pair, optionSets[0]);
        for (const std::size_t at : {std::size_t{32768}, std::size_t{40000}, std::size_t{65535}, std::size_t{98303}}) {
            Bytes text = textIn(pair.from, pair.from == codeUtf8 ? 2 : 0, 120000, 11);
            text[at] = 0;
            EXPECT_TRUE(bothRoadsAgree({&text, true}, 700)) << int{pair.from} << "->" << int{pair.to} << " " << at;
        }
    }
}

// A reader of standard output that goes away, and a disk that fills up, part way through.
TEST_F(ParallelConversion, OutputThatStopsOrFillsUp) {
    usePool(3);
    for (const Pair pair : {Pair{codeSjis, codeUtf8}, Pair{codeEuc, codeJis}}) {
        choose(pair, optionSets[1]);
        const Bytes text = textIn(pair.from, 0, 200000, 5);
        for (const std::size_t room : {std::size_t{0}, std::size_t{70000}, std::size_t{150001}}) {
            for (const auto kind : {memory_files::OutputKind::device, memory_files::OutputKind::disk}) {
                EXPECT_TRUE(bothRoadsAgree({&text, false, {kind, room}}, 2000)) << room;
            }
        }
    }
}

// Output of more than twice the input (half-width kana into UTF-8, kana and kanji in turn into
// 7-bit JIS), which outgrows the room a piece is given; and the output of the whole file goes out
// in a few large writes straight from the pieces' buffers, one or two a chunk, where the
// one-thread road writes each block.
TEST_F(ParallelConversion, OutputBeyondTwiceTheInputAndLargeWrites) {
    usePool(22);
    Bytes kana;
    Bytes mixed;
    for (int line = 0; kana.size() < 3000000; ++line) {
        for (int i = 0; i < 60; ++i) kana.push_back(static_cast<std::uint8_t>(0xA1 + (line + i) % 63));
        kana.push_back('\n');
        for (int i = 0; i < 20; ++i) mixed.insert(mixed.end(), {static_cast<std::uint8_t>(0xB1 + i % 40), 0x88, 0x9F});
        mixed.push_back('\n');
    }
    const std::pair<Pair, const Bytes*> cases[] = {{{codeSjis, codeUtf8}, &kana}, {{codeSjis, codeJis}, &mixed}};
    for (const auto& [pair, text] : cases) {
        choose(pair, optionSets[1]);
        EXPECT_TRUE(bothRoadsAgree({text}, 0)) << int{pair.from} << "->" << int{pair.to};
        EXPECT_TRUE(bothRoadsAgree({text}, 5000)) << int{pair.from} << "->" << int{pair.to};
        const Outcome parallel = runOnce({text}, [](FileConversion& file) {
            return *convertInParallel(file, fileConverter(file).overSpan, false, conversionSettingsOf(file),
                                      ParallelSettings{3, 0});
        });
        const std::size_t chunks = text->size() / static_cast<std::size_t>(memory_files::pool.capacity) + 1;
        EXPECT_GT(parallel.output.size(), 2 * text->size());
        EXPECT_GT(parallel.gatheredWrites, 0);
        EXPECT_LE(static_cast<std::size_t>(parallel.gatheredWrites), 3 * chunks);
        EXPECT_GT(parallel.writeLengths.size(), 10 * chunks);  // the blocks they stand for
    }
}

// The start of the text: a byte order mark of UTF-8 input is stepped over only there.
TEST_F(ParallelConversion, ByteOrderMarkOnlyAtTheStart) {
    usePool(3);
    TextGenerator generator(3);
    Bytes text = {0xEF, 0xBB, 0xBF};
    for (int line = 0; line < 3000; ++line) {
        const Bytes part = generator.utf8Holdable(40, codeSjis);
        text.insert(text.end(), part.begin(), part.end());
        text.push_back('\n');
        if (line % 7 == 0) text.insert(text.end(), {0xEF, 0xBB, 0xBF});
    }
    for (const KanjiCode to : {codeSjis, codeEuc, codeJis}) {
        choose({codeUtf8, to}, optionSets[0]);
        EXPECT_TRUE(bothRoadsAgree({&text}, 100));
    }
}

// Real text: the dictionaries in EUC, and in the other codes as the one-thread road writes them.
TEST_F(ParallelConversion, DictionaryCorpus) {
    const auto corpus = dictionaryCorpusFiles();
    if (corpus.empty()) GTEST_SKIP() << "mecab-ipadic and skkdic are not installed";
    Bytes euc;
    for (const auto& path : corpus) {
        const Bytes part = readFileBytes(path);
        euc.insert(euc.end(), part.begin(),
                   part.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(part.size(), 60000)));
        if (euc.size() > 400000) break;
    }
    usePool(4);
    std::vector<std::pair<KanjiCode, Bytes>> texts = {{codeEuc, euc}};
    for (const KanjiCode code : {codeSjis, codeJis, codeUtf8}) {
        choose({codeEuc, code}, optionSets[0]);
        texts.emplace_back(code, runOnce({&euc}, [](FileConversion& file) { return dispatchConversion(file); }).output);
    }
    for (const auto& [code, text] : texts) {
        for (const Pair pair : allPairs) {
            if (pair.from != code) continue;
            for (const ConverterOptions& options : {optionSets[0], optionSets[1]}) {
                choose(pair, options);
                EXPECT_TRUE(bothRoadsAgree({&text}, 0, 4)) << int{pair.from} << "->" << int{pair.to};
                EXPECT_TRUE(bothRoadsAgree({&text}, 257, 2)) << int{pair.from} << "->" << int{pair.to};
            }
        }
    }
}

}  // namespace
}  // namespace xel::testing
