// Every converter against the plain reference on generated input: uniformly random bytes, and a
// soup of the bytes and sequences that steer the readers (escapes whole and cut, SO, SI, control
// bytes, pairs, single shifts), for every escape variant in 8-bit and 7-bit form.
#include <gtest/gtest.h>

#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "driver/run_settings.h"
#include "properties/generated_text.h"
#include "properties/reference_converters.h"
#include "properties/reference_utf8.h"
#include "support/settings_for_tests.h"

namespace xel::testing {
namespace {

using reference::JisSettings;
using reference::JisTarget;

// Besides whole escapes, the list holds their bytes singly, so separate draws also build cut and
// interrupted sequences: ESC and $ may be followed by a control byte instead of B. ESC $ A and the
// doubled ESC begin like a known escape and go on differently.
const Bytes soupTokens[] = {
    {0x1B},
    {'$'},
    {'('},
    {'B'},
    {'@'},
    {'J'},
    {'H'},
    {'K'},
    {'I'},
    {0x0E},
    {0x0F},
    {0x0D},
    {0x0A},
    {0x1B, '$', 'B'},
    {0x1B, '$', '@'},
    {0x1B, 'K'},
    {0x1B, '(', 'J'},
    {0x1B, '(', 'B'},
    {0x1B, '(', 'H'},
    {0x1B, 'H'},
    {0x1B, '(', 'I'},
    {0x1B, '$', 'A'},
    {0x1B, 0x1B},
    {0x8E},
    {0x8F},
    {0x80},
    {0xA0},
    {0xFF},
};

// Mostly the tokens above, otherwise a byte from a range that each reader treats its own way.
Bytes soup(TextGenerator& generator, std::size_t length) {
    // The length is a lower bound. A token goes in whole, so a length of 1 can give 3 bytes when
    // the first draw is a three-byte escape.
    Bytes out;
    while (out.size() < length) {
        // Half of the draws take a token; the other half is split evenly between control bytes and
        // space, the rest of ASCII with DEL, and bytes from 80h.
        const std::uint32_t pick = generator.below(6);
        if (pick < 3) {
            const Bytes& token = soupTokens[generator.below(sizeof soupTokens / sizeof soupTokens[0])];
            out.insert(out.end(), token.begin(), token.end());
        } else if (pick == 3) {
            out.push_back(generator.inRange(0x00, 0x20));
        } else if (pick == 4) {
            out.push_back(generator.inRange(0x21, 0x7F));
        } else {
            out.push_back(generator.inRange(0x80, 0xFF));
        }
    }
    return out;
}

// The sevenBit member of the settings is only a starting value: the tests copy the settings and
// set it for each pass.
struct Variant {
    const char* option;
    JisSettings settings;
};

// The order matters, because the tests pick entries by position: the first for the converters that
// take no JIS settings, the first and the last for UTF-8. The last differs in form, with 0 in both
// intermediate places, where the others have $ and (.
const Variant variants[] = {
    {"/J", {false, '$', 'B', '(', 'J'}},
    {"/OJ", {false, '$', '@', '(', 'J'}},
    {"/BJ", {false, '$', 'B', '(', 'B'}},
    {"/NJ", {false, 0, 'K', 0, 'H'}},
};

using ReferenceModelTest = ConverterTest;

// The fixed seed and the single list of inputs give every variant the same bytes. Six sizes below
// 100 give 40 rounds each and the three larger ones 4 each, two inputs a round: 504 inputs.
TEST_F(ReferenceModelTest, EveryConverterWritesWhatThePlainRulesGive) {
    TextGenerator generator(1234);
    std::vector<Bytes> inputs;
    for (const std::size_t size : {1u, 2u, 3u, 5u, 8u, 13u, 100u, 1000u, 40000u}) {
        for (int i = 0; i < (size < 100 ? 40 : 4); ++i) {
            inputs.push_back(generator.anyBytes(size));
            inputs.push_back(soup(generator, size));
        }
    }
    for (const Variant& variant : variants) {
        for (const bool sevenBit : {false, true}) {
            // The same choice goes to both sides, to the reference as an argument and to the
            // converters through the run's settings, so these must be set before runFile is
            // called. Changing one side alone makes the outputs differ.
            JisSettings settings = variant.settings;
            settings.sevenBit = sevenBit;
            settingsForTests().sevenBit = sevenBit ? 1 : 0;
            settingsForTests().jisKanjiIn = escapeWord(settings.inIntermediate, settings.inFinal);
            settingsForTests().jisKanjiOut = escapeWord(settings.outIntermediate, settings.outFinal);
            for (const Bytes& input : inputs) {
                // The trace shows at most the first 24 bytes, which keeps a failure on a
                // 40000-byte input readable.
                SCOPED_TRACE(::testing::Message()
                             << variant.option << (sevenBit ? " /7 " : " /8 ") << "input "
                             << toHex(Bytes(input.begin(),
                                            input.begin() + std::min<std::ptrdiff_t>(std::ssize(input), 24))));
                EXPECT_TRUE(sameBytes(runFile(input, sjisToJis).output, reference::sjisToJis(input, settings)));
                EXPECT_TRUE(sameBytes(runFile(input, eucToJis).output, reference::eucToJis(input, settings)));
                EXPECT_TRUE(
                    sameBytes(runFile(input, jisToSjis).output, reference::fromJis(input, JisTarget::sjis, settings)));
                EXPECT_TRUE(
                    sameBytes(runFile(input, jisToEuc).output, reference::fromJis(input, JisTarget::euc, settings)));
                EXPECT_TRUE(
                    sameBytes(runFile(input, jisToJis).output, reference::fromJis(input, JisTarget::jis, settings)));
                // These two references take no settings, so one pass is enough. The address
                // comparison works because variant is a reference into the array, not a copy.
                if (&variant == &variants[0] && !sevenBit) {
                    EXPECT_TRUE(sameBytes(runFile(input, sjisToEuc).output, reference::sjisToEuc(input)));
                    EXPECT_TRUE(sameBytes(runFile(input, eucToSjis).output, reference::eucToSjis(input)));
                }
            }
        }
    }
}

// The conversions to and from UTF-8 against their plain rules, with /R and without: random
// bytes, the soup, and UTF-8 with bytes changed here and there.
TEST_F(ReferenceModelTest, EveryUtf8ConverterWritesWhatThePlainRulesGive) {
    TextGenerator generator(4321);
    std::vector<Bytes> inputs;
    for (const std::size_t size : {1u, 2u, 3u, 4u, 5u, 8u, 13u, 100u, 1000u, 40000u}) {
        for (int i = 0; i < (size < 100 ? 60 : 4); ++i) {
            inputs.push_back(generator.anyBytes(size));
            inputs.push_back(soup(generator, size));
            Bytes utf8 = generator.utf8Holdable(size, TextGenerator::codeForEuc);
            // The first change falls within bytes 0 to 7 and each later one 1 to 40 bytes further
            // on, so stretches of valid UTF-8 remain between the broken places. A very short text
            // often stays unchanged, as its end comes before the first position.
            for (std::size_t at = generator.below(8); at < utf8.size(); at += 1 + generator.below(40)) {
                utf8[at] = static_cast<std::uint8_t>(generator.below(256));
            }
            inputs.push_back(utf8);
        }
    }
    struct Case {
        const char* name;
        Converter converter;
        // The plain functions differ in their parameters. Lambdas without captures convert to this
        // one pointer type, so a single loop can run them all.
        reference::Utf8Result (*plain)(const Bytes&, const JisSettings&);
    };
    const Case cases[] = {
        {"sjisToUtf8", sjisToUtf8, [](const Bytes& in, const JisSettings&) { return reference::sjisToUtf8(in); }},
        {"eucToUtf8", eucToUtf8, [](const Bytes& in, const JisSettings&) { return reference::eucToUtf8(in); }},
        {"jisToUtf8", jisToUtf8,
         [](const Bytes& in, const JisSettings& s) { return reference::jisToUtf8(in, s.sevenBit); }},
        {"utf8ToSjis", utf8ToSjis, [](const Bytes& in, const JisSettings&) { return reference::utf8ToSjis(in); }},
        {"utf8ToEuc", utf8ToEuc, [](const Bytes& in, const JisSettings&) { return reference::utf8ToEuc(in); }},
        {"utf8ToJis", utf8ToJis, [](const Bytes& in, const JisSettings& s) { return reference::utf8ToJis(in, s); }},
    };
    for (const Variant* variant : {&variants[0], &variants[3]}) {
        for (const bool sevenBit : {false, true}) {
            JisSettings settings = variant->settings;
            settings.sevenBit = sevenBit;
            settingsForTests().sevenBit = sevenBit ? 1 : 0;
            settingsForTests().jisKanjiIn = escapeWord(settings.inIntermediate, settings.inFinal);
            settingsForTests().jisKanjiOut = escapeWord(settings.outIntermediate, settings.outFinal);
            for (const Case& c : cases) {
                for (const Bytes& input : inputs) {
                    SCOPED_TRACE(::testing::Message()
                                 << c.name << " " << variant->option << (sevenBit ? " /7 " : " /8 ") << "input "
                                 << toHex(Bytes(input.begin(),
                                                input.begin() + std::min<std::ptrdiff_t>(std::ssize(input), 24))));
                    // One plain result holds the expectations for both runs below: the output with
                    // replacement, the output when the conversion stops, and whether something
                    // could not be converted.
                    const reference::Utf8Result plain = c.plain(input, settings);
                    settingsForTests().replaceUnconvertible = 1;
                    const FileRun replaced = runFile(input, c.converter);
                    EXPECT_TRUE(sameBytes(replaced.output, plain.replaced));
                    // With replacement on, nothing may be reported as unconvertible, even for
                    // input whose plain result says so; that flag is compared only in the second
                    // run.
                    EXPECT_FALSE(replaced.unconvertible);
                    settingsForTests().replaceUnconvertible = 0;
                    const FileRun stopped = runFile(input, c.converter);
                    EXPECT_TRUE(sameBytes(stopped.output, plain.stopped));
                    EXPECT_EQ(stopped.unconvertible, plain.unconvertible);
                }
            }
        }
    }
}

// The pair arithmetic of the plain rules, checked against the examples worked out by hand.
TEST(ReferenceModel, AgreesWithTheWorkedExamples) {
    const JisSettings j;
    // Leads F0-FC: the IBM extensions as their twins in rows 1-94, the rest as 8F and both bytes.
    EXPECT_EQ(toHex(reference::sjisToEuc(hex("88 9F 81 40 F0 40 F0 9F FC FC 88 0A FA 40 FA 5B"))),
              "B0 A1 A1 A1 8F F0 40 8F F0 9F 8F FC FC 8F 88 0A FC F1 A2 E8");
    EXPECT_EQ(toHex(reference::sjisToJis(hex("FA 5B F0 40"), j)), "1B 24 42 22 68 7F 21 1B 28 4A");
    // After ESC ( I, 31 becomes B1, but 60 lies beyond 5F and stays as it is. After ESC ( B the
    // same 31 is plain ASCII.
    EXPECT_EQ(toHex(reference::fromJis(hex("1B 28 49 31 60 1B 28 42 31"), JisTarget::sjis, j)), "B1 60 31");
    EXPECT_EQ(toHex(reference::eucToSjis(hex("A4 A2 DE FE F4 A6 8E A1 8F A1 A2"))), "82 A0 9F FC EA A4 A1 A1 A2");
    // A trail outside the valid range still goes through the arithmetic, in eight bits: 0A less 1F
    // wraps to EB, which is past 7E, so the row moves on to 22 and EB less 5E gives 8D.
    EXPECT_EQ(toHex(reference::sjisToJis(hex("81 0A"), j)), "1B 24 42 22 8D 1B 28 4A");
    EXPECT_EQ(toHex(reference::fromJis(hex("1B 24 42 7F 7F"), JisTarget::sjis, j)), "F0 9F");
    // The ESC is taken as the second byte after 30, so both are written unchanged and kanji mode
    // goes on: 28 4A is read as a pair and gives 84 C8. The last 41 has no partner and is copied.
    EXPECT_EQ(toHex(reference::fromJis(hex("1B 24 42 30 1B 28 4A 41"), JisTarget::sjis, j)), "30 1B 84 C8 41");
    // The open SO run is closed with 0F before the kanji escape is written, and the end of the
    // input adds the escape out of kanji.
    EXPECT_EQ(toHex(reference::fromJis(hex("0E 31 1B 24 42 30 21"), JisTarget::jis, {true, '$', 'B', '(', 'J'})),
              "0E 31 0F 1B 24 42 30 21 1B 28 4A");
}

}  // namespace
}  // namespace xel::testing
