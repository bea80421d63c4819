// The fast kernels of the Shift-JIS and EUC converters write exactly what the character step
// writes alone: for every pair of bytes at every position in a window, across the ends of
// stretches and blocks, and on random mixes of ASCII, kana, pairs and malformed bytes.
#include <random>

#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "convert/pair_arithmetic.h"
#include "convert/steps_only.h"
#include "convert/kernels/sjis_euc.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "properties/generated_text.h"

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
    {"sjisToEuc", sjisToEuc, byStep<SjisToEuc>},
    {"eucToSjis", eucToSjis, byStep<EucToSjis>},
    {"sjisToUtf8", sjisToUtf8, byStep<SjisToUtf8>},
    {"utf8ToSjis", utf8ToSjis, byStep<Utf8ToSjis>},
    {"eucToUtf8", eucToUtf8, byStep<EucToUtf8>},
    {"utf8ToEuc", utf8ToEuc, byStep<Utf8ToEuc>},
    {"jisToUtf8", jisToUtf8, byStep<JisToUtf8>},
};

// The two runs of a converter on the same file, as hexadecimal so that a difference shows where.
void expectSameOutput(const ConverterPair& converters, const Bytes& input) {
    SCOPED_TRACE(converters.name);
    for (const bool replacing : {true, false}) {
        runSettings.replaceUnconvertible = replacing;
        const FileRun fast = runFile(input, converters.withKernels);
        const FileRun reference = runFile(input, converters.byStep);
        EXPECT_EQ(fast.unconvertible, reference.unconvertible);
        expectSameRun(fast, reference);
    }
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
        // Every code point of the Basic Multilingual Plane as UTF-8, surrogates and all.
        Bytes utf8(offset, 'a');
        for (std::uint32_t codePoint = 0x80; codePoint < 0x10000; ++codePoint) {
            appendUtf8(utf8, codePoint);
            if (codePoint % 7 == 0) utf8.push_back('a');
        }
        expectSameOutput(converterPairs[3], utf8);
        expectSameOutput(converterPairs[5], utf8);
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
                case 0: text.push_back(below(10) == 0 ? '\n' : byteIn(0x20, 0x7E)); break;
                case 1: text.insert(text.end(), {byteIn(0xA1, 0xFE), byteIn(0xA1, 0xFE)}); break;  // EUC pair
                case 2: text.insert(text.end(), {byteIn(0x81, 0x9F), byteIn(0x40, 0xFC)}); break;  // Shift-JIS
                case 3: text.insert(text.end(), {byteIn(0xE0, 0xFC), byteIn(0x80, 0xFC)}); break;
                case 4: text.push_back(byteIn(0xA1, 0xDF)); break;                                   // kana
                case 5: text.insert(text.end(), {0x8E, byteIn(0xA1, 0xDF)}); break;                  // EUC kana
                case 6: text.push_back(below(2) ? 0x8F : byteIn(0x80, 0xA0)); break;
                default: text.push_back(static_cast<std::uint8_t>(engine())); break;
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
                    runSettings.jisKanjiOut = kanjiOut;
                    runSettings.sevenBit = sevenBit;
                    Bytes jis = runFile(euc, eucToJis).output;
                    for (std::size_t at = engine() % 500; at < jis.size(); at += 1 + engine() % 2000) {
                        jis[at] = static_cast<std::uint8_t>(engine());
                    }
                    expectSameOutput(converterPairs[6], jis);
                }
            }
            resetConversionSettings();
            for (Bytes mostlyValid : {generator.utf8Holdable(1000 + engine() % (5 * blockSize), TextGenerator::codeForEuc),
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
        {{0xB0, 0xA1, 0xA5, 0xF6}, convertEucPairsToSjis, [](std::uint8_t a, std::uint8_t b) { return eucPairToSjis(a, b); }},
        {{0x88, 0x9F, 0xE0, 0x7E}, convertSjisPairsToEuc, [](std::uint8_t a, std::uint8_t b) { return sjisPairToEuc(a, b); }},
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
