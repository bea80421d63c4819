// The fast loops of the converters write exactly what the character step writes alone: for every
// pair of bytes at every position in a window, across the ends of stretches and blocks, and on
// random mixes of ASCII, kana, pairs, escapes and malformed bytes; the JIS loops in every form of
// the escapes and of the 7-bit mode.
#include <random>
#include <span>

#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "convert/pair_arithmetic.h"
#include "convert/steps_only.h"
#include "convert/kernels/sjis_euc.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "properties/generated_text.h"
#include "support/settings_for_tests.h"

namespace xel::testing {
namespace {

struct ConverterPair {
    const char* name;
    Converter withKernels;
    Converter byStep;
};

void expectSameRun(const FileRun& fast, const FileRun& reference);

// The conversions to and from UTF-8 run with and without /R: replacing, the step converts what
// the kernel leaves; stopping, the step stops where the kernel stops before it.
const ConverterPair converterPairs[] = {
    {"sjisToEuc", sjisToEuc, byStep<SjisToEuc>},    {"eucToSjis", eucToSjis, byStep<EucToSjis>},
    {"sjisToUtf8", sjisToUtf8, byStep<SjisToUtf8>}, {"utf8ToSjis", utf8ToSjis, byStep<Utf8ToSjis>},
    {"eucToUtf8", eucToUtf8, byStep<EucToUtf8>},    {"utf8ToEuc", utf8ToEuc, byStep<Utf8ToEuc>},
    {"jisToUtf8", jisToUtf8, byStep<JisToUtf8>},    {"jisToSjis", jisToSjis, byStep<JisToSjis>},
    {"jisToEuc", jisToEuc, byStep<JisToEuc>},       {"jisToJis", jisToJis, byStep<JisToJis>},
    {"sjisToJis", sjisToJis, byStep<SjisToJis>},    {"eucToJis", eucToJis, byStep<EucToJis>},
    {"utf8ToJis", utf8ToJis, byStep<Utf8ToJis>},
};

// The converters that read JIS, and those that write it.
const ConverterPair jisReaders[] = {converterPairs[6], converterPairs[7], converterPairs[8], converterPairs[9]};
const ConverterPair jisWriters[] = {converterPairs[9], converterPairs[10], converterPairs[11], converterPairs[12]};

// The escapes of /J, /OJ, /BJ and /NJ, each in 8-bit and in 7-bit mode (/7).
struct JisForm {
    const char* name;
    std::uint16_t kanjiIn;
    std::uint16_t kanjiOut;
    bool sevenBit;
};
const JisForm jisForms[] = {
    {"/J", escapeWord('$', 'B'), escapeWord('(', 'J'), false},
    {"/J /7", escapeWord('$', 'B'), escapeWord('(', 'J'), true},
    {"/OJ", escapeWord('$', '@'), escapeWord('(', 'J'), false},
    {"/OJ /7", escapeWord('$', '@'), escapeWord('(', 'J'), true},
    {"/BJ", escapeWord('$', 'B'), escapeWord('(', 'B'), false},
    {"/BJ /7", escapeWord('$', 'B'), escapeWord('(', 'B'), true},
    {"/NJ", escapeWord(0, 'K'), escapeWord(0, 'H'), false},
    {"/NJ /7", escapeWord(0, 'K'), escapeWord(0, 'H'), true},
};

void useJisForm(const JisForm& form) {
    settingsForTests().jisKanjiIn = form.kanjiIn;
    settingsForTests().jisKanjiOut = form.kanjiOut;
    settingsForTests().sevenBit = form.sevenBit;
}

// The two runs of a converter on the same file, as hexadecimal so that a difference shows where.
void expectSameOutput(const ConverterPair& converters, const Bytes& input) {
    SCOPED_TRACE(converters.name);
    for (const bool replacing : {true, false}) {
        settingsForTests().replaceUnconvertible = replacing;
        const FileRun fast = runFile(input, converters.withKernels);
        const FileRun reference = runFile(input, converters.byStep);
        EXPECT_EQ(fast.unconvertible, reference.unconvertible);
        expectSameRun(fast, reference);
    }
}

void expectSameOutputInJisForms(const ConverterPair& converters, const Bytes& input,
                                std::span<const JisForm> forms = jisForms) {
    for (const JisForm& form : forms) {
        SCOPED_TRACE(form.name);
        useJisForm(form);
        expectSameOutput(converters, input);
    }
    resetConversionSettings();
}

void expectSameRun(const FileRun& fast, const FileRun& reference) {
    ASSERT_EQ(fast.output.size(), reference.output.size());
    if (fast.output != reference.output) {
        EXPECT_EQ(toHex(fast.output), toHex(reference.output));
    }
    EXPECT_EQ(fast.outputIndex, reference.outputIndex);
    EXPECT_EQ(fast.outputRoomLeft, reference.outputRoomLeft);
}

// firstBytes followed by every byte, each pair a whole character wherever it starts, after
// offset ASCII bytes so that the pairs fall at both parities of every lane of a window.
Bytes everyPairAfter(std::uint8_t low, std::uint8_t high, std::size_t offset) {
    Bytes text(offset, 'a');
    for (unsigned first = low; first <= high; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            text.push_back(static_cast<std::uint8_t>(first));
            text.push_back(static_cast<std::uint8_t>(second));
        }
    }
    return text;
}

using KernelAgreementTest = ConverterTest;

// The two forms furthest apart: escapes of three bytes in 8-bit mode, of two in 7-bit mode.
const JisForm endsOfTheForms[] = {jisForms[0], jisForms[7]};

// Every EUC first byte with every second byte, and every Shift-JIS lead byte with every second
// byte, valid, malformed and ASCII, at every offset modulo 16.
TEST_F(KernelAgreementTest, EveryPairAtEveryOffset) {
    usePool(20);
    for (std::size_t offset = 0; offset < 16; ++offset) {
        SCOPED_TRACE(offset);
        expectSameOutput(converterPairs[1], everyPairAfter(0xA1, 0xFE, offset));
        expectSameOutput(converterPairs[4], everyPairAfter(0xA1, 0xFE, offset));
        Bytes sjis = everyPairAfter(0x81, 0x9F, offset);
        const Bytes upper = everyPairAfter(0xE0, 0xFC, 0);
        sjis.insert(sjis.end(), upper.begin(), upper.end());
        expectSameOutput(converterPairs[0], sjis);
        expectSameOutput(converterPairs[2], sjis);
        expectSameOutputInJisForms(converterPairs[10], sjis, endsOfTheForms);
        expectSameOutputInJisForms(converterPairs[11], everyPairAfter(0xA1, 0xFE, offset), endsOfTheForms);
        // Every code point of the Basic Multilingual Plane as UTF-8, surrogates and all.
        Bytes utf8(offset, 'a');
        for (std::uint32_t codePoint = 0x80; codePoint < 0x10000; ++codePoint) {
            appendUtf8(utf8, codePoint);
            if (codePoint % 7 == 0) utf8.push_back('a');
        }
        expectSameOutput(converterPairs[3], utf8);
        expectSameOutput(converterPairs[5], utf8);
        expectSameOutputInJisForms(converterPairs[12], utf8, endsOfTheForms);
        // Inside a kanji run, every first byte of a pair with every second byte, the run opened
        // again after each first byte (a control byte or ESC as the second may have closed it).
        Bytes jis(offset, 'a');
        for (unsigned first = 0x20; first <= 0x80; ++first) {
            jis.insert(jis.end(), {0x1B, '$', 'B'});
            for (unsigned second = 0; second < 256; ++second) {
                jis.push_back(static_cast<std::uint8_t>(first));
                jis.push_back(static_cast<std::uint8_t>(second));
            }
        }
        for (const auto& reader : jisReaders) expectSameOutputInJisForms(reader, jis, endsOfTheForms);
    }
}

// The UTF-16 loops: every unit of the Basic Multilingual Plane (surrogates and all) in both byte
// orders, every Shift-JIS and EUC pair, every code point as UTF-8, at every offset modulo 16,
// with and without /R and /JF; and random bytes, which are mostly valid units.
TEST_F(KernelAgreementTest, Utf16LoopsAtEveryOffset) {
    usePool(20);
    const ConverterPair fromUtf16[] = {
        {"utf16leToSjis", utf16leToSjis, byStep<Utf16LittleToSjis>},
        {"utf16beToSjis", utf16beToSjis, byStep<Utf16BigToSjis>},
        {"utf16leToEuc", utf16leToEuc, byStep<Utf16LittleToEuc>},
        {"utf16beToEuc", utf16beToEuc, byStep<Utf16BigToEuc>},
        {"utf16leToUtf8", utf16leToUtf8, byStep<Utf16ToUtf8<ByteOrder::little>>},
        {"utf16beToUtf8", utf16beToUtf8, byStep<Utf16ToUtf8<ByteOrder::big>>},
        {"utf16leToUtf16be", utf16leToUtf16be, byStep<Utf16LittleToUtf16Big>},
        {"utf16beToUtf16le", utf16beToUtf16le, byStep<Utf16BigToUtf16Little>},
        {"utf16leToUtf16le", utf16leToUtf16le, byStep<Utf16LittleToUtf16Little>},
    };
    const ConverterPair sjisToUtf16[] = {{"sjisToUtf16le", sjisToUtf16le, byStep<SjisToUtf16Little>},
                                         {"sjisToUtf16be", sjisToUtf16be, byStep<SjisToUtf16Big>}};
    const ConverterPair eucToUtf16[] = {{"eucToUtf16le", eucToUtf16le, byStep<EucToUtf16Little>},
                                        {"eucToUtf16be", eucToUtf16be, byStep<EucToUtf16Big>}};
    const ConverterPair utf8ToUtf16[] = {{"utf8ToUtf16le", utf8ToUtf16le, byStep<Utf8ToUtf16<ByteOrder::little>>},
                                         {"utf8ToUtf16be", utf8ToUtf16be, byStep<Utf8ToUtf16<ByteOrder::big>>}};
    std::mt19937 engine(16);
    for (std::size_t offset = 0; offset < 16; offset += 3) {
        SCOPED_TRACE(offset);
        Bytes units(2 * offset, 0);
        for (std::size_t i = 0; i < offset; ++i) units[2 * i + (engine() & 1)] = 'a';
        for (std::uint32_t unit = 0x80; unit < 0x10000; ++unit) {
            units.push_back(static_cast<std::uint8_t>(unit));
            units.push_back(static_cast<std::uint8_t>(unit >> 8));
            if (unit % 5 == 0) units.insert(units.end(), {'a', 0});
        }
        Bytes bigEndian = units;
        for (std::size_t i = 0; i + 1 < bigEndian.size(); i += 2) std::swap(bigEndian[i], bigEndian[i + 1]);
        Bytes random(20000 + offset);
        for (auto& byte : random) byte = static_cast<std::uint8_t>(engine() % 3 == 0 ? 0 : engine());
        for (std::size_t i = 0; i < std::size(fromUtf16); ++i) {
            expectSameOutput(fromUtf16[i], i % 2 == 0 ? units : bigEndian);
            expectSameOutput(fromUtf16[i], random);
        }
        Bytes sjis = everyPairAfter(0x81, 0x9F, offset);
        const Bytes upper = everyPairAfter(0xE0, 0xFC, 0);
        sjis.insert(sjis.end(), upper.begin(), upper.end());
        Bytes utf8(offset, 'a');
        for (std::uint32_t codePoint = 0x80; codePoint < 0x10000; ++codePoint) {
            appendUtf8(utf8, codePoint);
            if (codePoint % 7 == 0) utf8.push_back('a');
        }
        for (const bool withJisForms : {false, true}) {
            settingsForTests().jisForms = withJisForms;
            for (const auto& converters : sjisToUtf16) expectSameOutput(converters, sjis);
            for (const auto& converters : eucToUtf16) expectSameOutput(converters, everyPairAfter(0xA1, 0xFE, offset));
        }
        settingsForTests().jisForms = 0;
        for (const auto& converters : utf8ToUtf16) {
            expectSameOutput(converters, utf8);
            expectSameOutput(converters, random);
        }
    }
}

// Pairs only, so that the kernel takes nearly all of it, with a block end at every position of
// the last windows of a stretch: files of one block and a little, streaming through a pool of
// two blocks, and files of three blocks in memory.
TEST_F(KernelAgreementTest, PairsAcrossBlockEnds) {
    const Bytes eucPairs = {0xB0, 0xA1, 0xA4, 0xA2, 0xDE, 0xFE, 0xF4, 0xA6};
    const Bytes sjisPairs = {0x88, 0x9F, 0x82, 0xA0, 0x9F, 0xFC, 0xEA, 0x40};
    for (const int blocks : {2, 4}) {
        usePool(blocks);
        for (std::size_t prefix = blockSize - 40; prefix <= blockSize + 1; ++prefix) {
            SCOPED_TRACE(prefix);
            for (const bool euc : {true, false}) {
                Bytes text(prefix % 17, 'a');
                const Bytes& pairs = euc ? eucPairs : sjisPairs;
                while (text.size() < prefix + 3 * blockSize) text.insert(text.end(), pairs.begin(), pairs.end());
                text.resize(prefix + 2 * blockSize + prefix % 3);
                expectSameOutput(converterPairs[euc ? 1 : 0], text);
            }
        }
    }
}

// Pieces of text as they come in both codes, and bytes that no code expects, in random order.
Bytes randomMix(std::mt19937& engine, std::size_t size) {
    auto below = [&engine](unsigned bound) { return static_cast<unsigned>(engine() % bound); };
    auto byteIn = [&below](unsigned low, unsigned high) {
        return static_cast<std::uint8_t>(low + below(high - low + 1));
    };
    Bytes text;
    while (text.size() < size) {
        const unsigned run = 1 + below(24);
        const unsigned kind = below(8);
        for (unsigned i = 0; i < run; ++i) {
            switch (kind) {
                case 0:
                    text.push_back(below(10) == 0 ? '\n' : byteIn(0x20, 0x7E));
                    break;
                case 1:
                    text.insert(text.end(), {byteIn(0xA1, 0xFE), byteIn(0xA1, 0xFE)});
                    break;  // EUC pair
                case 2:
                    text.insert(text.end(), {byteIn(0x81, 0x9F), byteIn(0x40, 0xFC)});
                    break;  // Shift-JIS
                case 3:
                    text.insert(text.end(), {byteIn(0xE0, 0xFC), byteIn(0x80, 0xFC)});
                    break;
                case 4:
                    text.push_back(byteIn(0xA1, 0xDF));
                    break;  // kana
                case 5:
                    text.insert(text.end(), {0x8E, byteIn(0xA1, 0xDF)});
                    break;  // EUC kana
                case 6:
                    text.push_back(below(2) ? 0x8F : byteIn(0x80, 0xA0));
                    break;
                default:
                    text.push_back(static_cast<std::uint8_t>(engine()));
                    break;
            }
        }
    }
    return text;
}

TEST_F(KernelAgreementTest, RandomMixesInEveryLayout) {
    std::mt19937 engine(20261222);
    for (const int blocks : {2, 3, 4, 20}) {
        usePool(blocks);
        for (int round = 0; round < 6; ++round) {
            const Bytes text = randomMix(engine, 1000 + engine() % (5 * blockSize));
            for (const auto& converters : converterPairs) expectSameOutput(converters, text);
            // UTF-8 and Shift-JIS that the kernels take, with a byte changed here and there.
            TextGenerator generator(static_cast<std::uint32_t>(engine()));
            const Bytes euc = generator.eucThroughUtf8(1000 + engine() % (5 * blockSize), true);
            for (const std::uint16_t kanjiOut : {escapeWord('(', 'B'), escapeWord('(', 'J'), escapeWord(0, 'H')}) {
                for (const bool sevenBit : {false, true}) {
                    settingsForTests().jisKanjiOut = kanjiOut;
                    settingsForTests().sevenBit = sevenBit;
                    Bytes jis = runFile(euc, eucToJis).output;
                    for (std::size_t at = engine() % 500; at < jis.size(); at += 1 + engine() % 2000) {
                        jis[at] = static_cast<std::uint8_t>(engine());
                    }
                    expectSameOutput(converterPairs[6], jis);
                }
            }
            resetConversionSettings();
            for (Bytes mostlyValid :
                 {generator.utf8Holdable(1000 + engine() % (5 * blockSize), TextGenerator::codeForEuc),
                  generator.sjisThroughUtf8(1000 + engine() % (5 * blockSize)),
                  generator.eucThroughUtf8(1000 + engine() % (5 * blockSize))}) {
                for (std::size_t at = engine() % 500; at < mostlyValid.size(); at += 1 + engine() % 900) {
                    mostlyValid[at] = static_cast<std::uint8_t>(engine());
                }
                for (std::size_t pair = 2; pair < std::size(converterPairs); ++pair) {
                    expectSameOutput(converterPairs[pair], mostlyValid);
                }
            }
        }
    }
}

// Standard input in pieces: every piece is a whole input, so the end cuts pairs and sequences.
TEST_F(KernelAgreementTest, RandomPiecesOfStandardInput) {
    std::mt19937 engine(7);
    for (int round = 0; round < 40; ++round) {
        Bytes piece = randomMix(engine, 1 + engine() % 3000);
        if (piece.size() > blockSize) piece.resize(blockSize);
        for (const auto& converters : converterPairs) {
            SCOPED_TRACE(converters.name);
            EXPECT_EQ(toHex(runPiece(piece, converters.withKernels).output),
                      toHex(runPiece(piece, converters.byStep).output));
        }
    }
}

// JIS as it comes, written by any converter, and what a reader must survive: every escape the
// readers know, ESC ( I, escapes they do not know and a lone ESC; runs of pairs long and short,
// pairs with a byte outside 21h-7Eh, roman runs with line ends, control bytes, SO and SI, kana
// and 8-bit bytes.
Bytes randomJis(std::mt19937& engine, std::size_t size) {
    static const Bytes escapes[] = {{0x1B, '$', 'B'}, {0x1B, '$', '@'}, {0x1B, '(', 'B'}, {0x1B, '(', 'J'},
                                    {0x1B, '(', 'H'}, {0x1B, 'K'},      {0x1B, 'H'},      {0x1B, '(', 'I'},
                                    {0x1B, '$', 'A'}, {0x1B, '(', 'Z'}, {0x1B, 'x'},      {0x1B}};
    auto below = [&engine](unsigned bound) { return static_cast<unsigned>(engine() % bound); };
    auto byteIn = [&below](unsigned low, unsigned high) {
        return static_cast<std::uint8_t>(low + below(high - low + 1));
    };
    Bytes text;
    while (text.size() < size) {
        const unsigned kind = below(10);
        if (kind < 3) {
            const Bytes& escape = escapes[below(4) != 0 ? below(7) : below(std::size(escapes))];
            text.insert(text.end(), escape.begin(), escape.end());
        } else if (kind < 6) {
            for (unsigned pairs = below(4) == 0 ? 1 + below(40) : 1 + below(5); pairs != 0; --pairs) {
                text.insert(text.end(), {byteIn(0x21, 0x7E), byteIn(0x21, 0x7E)});
            }
        } else if (kind < 8) {
            for (unsigned bytes = 1 + below(30); bytes != 0; --bytes)
                text.push_back(below(12) == 0 ? '\n' : byteIn(0x20, 0x7E));
        } else {
            switch (below(6)) {
                case 0:
                    text.push_back(byteIn(0x00, 0x20));
                    break;
                case 1:
                    text.push_back(below(2) ? 0x0E : 0x0F);
                    break;
                case 2:
                    text.push_back(byteIn(0x7F, 0xFF));
                    break;
                case 3:
                    text.insert(text.end(), {byteIn(0x21, 0x7E), below(2) ? byteIn(0x00, 0x20) : byteIn(0x7F, 0xFF)});
                    break;
                case 4:
                    text.push_back(byteIn(0xA1, 0xDF));
                    break;
                default:
                    text.push_back(static_cast<std::uint8_t>(engine()));
                    break;
            }
        }
    }
    return text;
}

// Random JIS read in every form, and text of the other codes written as JIS in every form, with
// a byte changed here and there.
TEST_F(KernelAgreementTest, JisLoopsInEveryForm) {
    std::mt19937 engine(20261226);
    for (const int blocks : {2, 20}) {
        usePool(blocks);
        for (int round = 0; round < 3; ++round) {
            const Bytes jis = randomJis(engine, 1000 + engine() % (5 * blockSize));
            for (const auto& reader : jisReaders) expectSameOutputInJisForms(reader, jis);
            TextGenerator generator(static_cast<std::uint32_t>(engine()));
            const std::size_t size = 1000 + engine() % (5 * blockSize);
            struct Written {
                const ConverterPair& writer;
                Bytes text;
            };
            const Written inputs[] = {
                {converterPairs[10], generator.validSjis(size)},
                {converterPairs[10], generator.sjisWithoutHighLeads(size)},
                {converterPairs[11], generator.eucThroughUtf8(size)},
                {converterPairs[12], generator.utf8Holdable(size, TextGenerator::codeForJis)},
                {converterPairs[12], generator.utf8Holdable(size, TextGenerator::codeForEuc)},
            };
            for (const Written& written : inputs) {
                Bytes text = written.text;
                for (std::size_t at = engine() % 500; at < text.size(); at += 1 + engine() % 3000) {
                    text[at] = static_cast<std::uint8_t>(engine());
                }
                expectSameOutputInJisForms(written.writer, text);
                // The same text as the converter writes it, read back in every form.
                for (const JisForm& form : jisForms) {
                    useJisForm(form);
                    settingsForTests().replaceUnconvertible = true;
                    const Bytes asJis = runFile(text, written.writer.withKernels).output;
                    if (asJis.empty()) continue;
                    for (const auto& reader : jisReaders) expectSameOutputInJisForms(reader, asJis, endsOfTheForms);
                }
            }
        }
    }
}

// Long runs of pairs between short roman runs, with a block end at every position of the last
// windows of a stretch, in JIS for the readers and in each code for the writers.
TEST_F(KernelAgreementTest, JisRunsAcrossBlockEnds) {
    const Bytes kanjiRun = {0x1B, '$',  'B',  0x30, 0x21, 0x24, 0x22, 0x5E, 0x7E, 0x74, 0x26, 0x3B,
                            0x7A, 0x46, 0x7C, 0x30, 0x21, 0x24, 0x22, 0x5E, 0x7E, 0x74, 0x26, 0x3B,
                            0x7A, 0x46, 0x7C, 0x21, 0x21, 0x1B, '(',  'B',  'a',  ',',  '1',  '\n'};
    for (const int blocks : {2, 4}) {
        usePool(blocks);
        for (std::size_t prefix = blockSize - 40; prefix <= blockSize + 1; prefix += 3) {
            SCOPED_TRACE(prefix);
            Bytes jis(prefix % 17, 'a');
            while (jis.size() < prefix + 3 * blockSize) jis.insert(jis.end(), kanjiRun.begin(), kanjiRun.end());
            jis.resize(prefix + 2 * blockSize + prefix % 3);
            for (const auto& reader : jisReaders) expectSameOutputInJisForms(reader, jis, endsOfTheForms);
            useJisForm(jisForms[0]);
            const Bytes sjis = runFile(jis, jisToSjis).output;
            const Bytes euc = runFile(jis, jisToEuc).output;
            const Bytes utf8 = runFile(jis, jisToUtf8).output;
            expectSameOutputInJisForms(converterPairs[10], sjis, endsOfTheForms);
            expectSameOutputInJisForms(converterPairs[11], euc, endsOfTheForms);
            expectSameOutputInJisForms(converterPairs[12], utf8, endsOfTheForms);
        }
    }
}

#if defined(__SSE2__)
// The kernels themselves on a stretch of pairs: they take all but the last window's worth and
// stop at a character boundary, with the bytes of the pair arithmetic.
TEST(PairKernelTest, KernelsConvertRunsOfPairsInBulk) {
    struct Case {
        Bytes pairs;  // one kind of pair, repeated
        void (*kernel)(const std::uint8_t*&, const std::uint8_t*, std::uint8_t*&);
        BytePair (*pairArithmetic)(std::uint8_t, std::uint8_t);
    };
    const Case cases[] = {
        {{0xB0, 0xA1, 0xA5, 0xF6},
         convertEucPairsToSjis,
         [](std::uint8_t a, std::uint8_t b) { return eucPairToSjis(a, b); }},
        {{0x88, 0x9F, 0xE0, 0x7E},
         convertSjisPairsToEuc,
         [](std::uint8_t a, std::uint8_t b) { return sjisPairToEuc(a, b); }},
    };
    for (const auto& testCase : cases) {
        for (std::size_t offset = 0; offset < 2; ++offset) {  // a stretch starting at an odd lane
            Bytes text(offset, 'a');
            while (text.size() < 200) text.insert(text.end(), testCase.pairs.begin(), testCase.pairs.end());
            Bytes output(text.size() + 16, 0);
            const std::uint8_t* input = text.data();
            std::uint8_t* out = output.data();
            testCase.kernel(input, text.data() + text.size(), out);
            const auto taken = static_cast<std::size_t>(input - text.data());
            EXPECT_GE(taken, text.size() - 32);
            EXPECT_EQ(taken, static_cast<std::size_t>(out - output.data()));
            EXPECT_EQ((taken - offset) % 2, 0u) << "stopped inside a pair";
            for (std::size_t i = offset; i < taken; i += 2) {
                const BytePair expected = testCase.pairArithmetic(text[i], text[i + 1]);
                ASSERT_EQ(output[i], expected.first) << i;
                ASSERT_EQ(output[i + 1], expected.second) << i;
            }
        }
    }
}

// Where a window cannot go on: before a kana byte, and backing up to the first byte of a pair
// whose second byte it cannot convert, also when that pair straddles two windows.
TEST(PairKernelTest, KernelsStopAtACharacterBoundary) {
    struct Case {
        const char* name;
        std::size_t pairsBefore;  // pairs of 88 9F before the byte that stops the kernel
        Bytes stopper;
        std::size_t taken;
    };
    const Case cases[] = {
        {"kana after 5 pairs", 5, {0xB1}, 10},
        {"kana after 8 pairs", 8, {0xB1}, 16},
        {"bad second byte inside a window", 3, {0x88, 0x0A}, 6},
        {"bad second byte straddling two windows", 7, {0x41, 0x88, 0x0A}, 15},
        {"lead byte and 0xFD", 2, {0x88, 0xFD}, 4},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Bytes text;
        for (std::size_t i = 0; i < testCase.pairsBefore; ++i) text.insert(text.end(), {0x88, 0x9F});
        text.insert(text.end(), testCase.stopper.begin(), testCase.stopper.end());
        text.resize(64, 'a');
        Bytes output(80, 0);
        const std::uint8_t* input = text.data();
        std::uint8_t* out = output.data();
        convertSjisPairsToEuc(input, text.data() + text.size(), out);
        EXPECT_EQ(static_cast<std::size_t>(input - text.data()), testCase.taken);
        EXPECT_EQ(static_cast<std::size_t>(out - output.data()), testCase.taken);
    }
}
#endif

}  // namespace
}  // namespace xel::testing
