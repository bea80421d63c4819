/*
 * Checks that dispatchConversion picks the right converter from the binary flag and the input and
 * output codes, and that the plain copy moves blocks as expected. The choice cannot be seen
 * directly, so the tests compare the dispatched output with that of a converter called by name.
 * This proves something only if the converters give different bytes for the same input, which the
 * tests check as well. The copy is then run over several pool and file sizes, and against a device
 * that takes only part of a write.
 */
#include "convert/dispatch.h"

#include <map>

#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/file_port.h"
#include "driver/run_settings.h"
#include "support/settings_for_tests.h"

namespace xel::testing {
namespace {

using DispatchTest = ConverterTest;

// Every converter and the copy write something different for this input.
const Bytes telltale = hex("88 9F 1B 24 40 30 21 1B 28 4A B1 8E B1 8F A2 AF 41");

// First each converter is run by name to record its output, then each row is dispatched and
// compared with the recorded bytes. The names serve the failure messages only.
TEST_F(DispatchTest, ConverterChosenByTheCodes) {
    const std::map<Converter, const char*> names = {
        {copyThrough, "copy"},  {sjisToEuc, "sjisToEuc"}, {sjisToJis, "sjisToJis"}, {eucToSjis, "eucToSjis"},
        {eucToJis, "eucToJis"}, {jisToSjis, "jisToSjis"}, {jisToEuc, "jisToEuc"},   {jisToJis, "jisToJis"},
    };
    std::map<Converter, Bytes> outputs;
    for (const auto& [converter, name] : names) outputs[converter] = runFile(telltale, converter).output;
    for (const auto& [one, oneOutput] : outputs) {
        for (const auto& [other, otherOutput] : outputs) {
            // If two converters agreed on this input, a wrong choice between them would go unseen,
            // so the test ends here rather than go on to the table.
            if (one != other) {
                ASSERT_NE(oneOutput, otherOutput) << names.at(one) << " and " << names.at(other);
            }
        }
    }

    struct Case {
        bool binary;
        std::uint8_t inputCode;
        std::uint8_t outputCode;
        Converter expected;
    };
    // Equal codes mean a copy for Shift-JIS and EUC, but JIS into JIS has a converter of its own.
    // An input code that names no kanji code is copied whatever the output code, and so is binary
    // input, even where the codes alone would choose a converter.
    const Case cases[] = {
        {false, codeSjis, codeSjis, copyThrough},
        {false, codeSjis, codeEuc, sjisToEuc},
        {false, codeSjis, codeJis, sjisToJis},
        {false, codeEuc, codeSjis, eucToSjis},
        {false, codeEuc, codeEuc, copyThrough},
        {false, codeEuc, codeJis, eucToJis},
        {false, codeJis, codeSjis, jisToSjis},
        {false, codeJis, codeEuc, jisToEuc},
        {false, codeJis, codeJis, jisToJis},
        {false, codeUndetermined, codeJis, copyThrough},
        {false, codeUndetermined, codeEuc, copyThrough},
        {false, codeUnidentified, codeSjis, copyThrough},
        {false, codeUnidentified, codeJis, copyThrough},
        {false, inputCodeAutomatic, codeEuc, copyThrough},
        {true, codeSjis, codeEuc, copyThrough},
        {true, codeJis, codeSjis, copyThrough},
        {true, codeEuc, codeJis, copyThrough},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "binary " << c.binary << ", input " << int(c.inputCode) << ", output "
                                          << int(c.outputCode) << ": " << names.at(c.expected));
        // Has to be set before runFile, which starts the file from nextFile.
        memory_files::nextFile.isBinary = c.binary;
        settingsForTests().inputCode = static_cast<KanjiCode>(c.inputCode);
        settingsForTests().outputCode = static_cast<KanjiCode>(c.outputCode);
        EXPECT_EQ(runFile(telltale, dispatchConversion).output, outputs[c.expected]);
    }
}

// Input or output code 7 goes to the conversions to and from UTF-8, which differ from each
// other on these inputs; UTF-8 into UTF-8 is the copy. Every dispatch starts with
// unconvertibleFound cleared.
TEST_F(DispatchTest, Utf8ChosenByTheCodes) {
    const Bytes utf8 = hex("E4 BA 9C EF BD B1 C2 A5 E4 B8 82 41");
    // With replacing on, a conversion does not stop at the first sequence it cannot convert, so
    // the whole input contributes to the comparison.
    settingsForTests().replaceUnconvertible = 1;
    struct Case {
        std::uint8_t inputCode;
        std::uint8_t outputCode;
        Converter expected;
        const Bytes* input;
    };
    const Case cases[] = {
        {codeSjis, codeUtf8, sjisToUtf8, &telltale},
        {codeEuc, codeUtf8, eucToUtf8, &telltale},
        {codeJis, codeUtf8, jisToUtf8, &telltale},
        {codeUtf8, codeSjis, utf8ToSjis, &utf8},
        {codeUtf8, codeEuc, utf8ToEuc, &utf8},
        {codeUtf8, codeJis, utf8ToJis, &utf8},
        {codeUtf8, codeUtf8, copyThrough, &utf8},
        {codeUndetermined, codeUtf8, copyThrough, &telltale},
        {codeUnidentified, codeUtf8, copyThrough, &telltale},
    };
    // Keyed by the output bytes: emplace fails when an earlier conversion gave the same ones. The
    // copy is left out because two of its rows share the same input and would clash.
    std::map<std::string, Converter> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "input " << int(c.inputCode) << ", output " << int(c.outputCode));
        const Bytes expected = runFile(*c.input, c.expected).output;
        if (c.expected != copyThrough) {
            EXPECT_TRUE(seen.emplace(toHex(expected), c.expected).second) << "two conversions give the same bytes";
        }
        settingsForTests().inputCode = static_cast<KanjiCode>(c.inputCode);
        settingsForTests().outputCode = static_cast<KanjiCode>(c.outputCode);
        const FileRun run = runFile(*c.input, [](FileConversion& file) {
            file.unconvertibleFound = true;  // as a file before would leave it
            dispatchConversion(file);
        });
        EXPECT_EQ(toHex(run.output), toHex(expected));
        EXPECT_FALSE(run.unconvertible);
    }
    // Binary input is copied whatever the codes; without /R, what cannot be converted stops.
    memory_files::nextFile.isBinary = true;
    // These codes would choose utf8ToSjis, so getting the input back unchanged shows that the
    // binary flag is looked at first.
    settingsForTests().inputCode = codeUtf8;
    settingsForTests().outputCode = codeSjis;
    EXPECT_EQ(runFile(utf8, dispatchConversion).output, utf8);
    memory_files::nextFile.isBinary = false;
    settingsForTests().replaceUnconvertible = 0;
    // The first three sequences convert: E4 BA 9C to 88 9F, EF BD B1 to B1 and C2 A5 to 5C. E4 B8
    // 82 has no equivalent and stops the conversion, so the final 41 is not written either.
    const FileRun stopped = runFile(utf8, dispatchConversion);
    EXPECT_TRUE(stopped.unconvertible);
    EXPECT_EQ(toHex(stopped.output), "88 9F B1 5C");
}

// i * 13 alone repeats every 256 bytes, which would make all blocks of 32768 alike. Adding i / 509
// shifts the pattern: block 0 starts with 0 and block 1 with 64, so blocks that are swapped or
// written twice show up.
Bytes patterned(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 509);
    return bytes;
}

TEST_F(DispatchTest, CopyMovesWholeBlocks) {
    struct Case {
        int blocks;
        std::size_t size;
        bool streamed;
        std::uint16_t outputIndex;
        std::uint16_t outputRoomLeft;
    };
    // The room left is 32768 less the bytes in the last output block: 9 * 32768 + 300 bytes leave
    // 32468. When streaming, the output stays in block 0; in memory it ends two blocks below the
    // last input block, as 18 blocks of input in blocks 2 to 19 end in block 17. Unlike output
    // through putByte, a block filled exactly does not move the output on to the next one.
    const Case cases[] = {
        {4, 1, false, 0, 32767},
        // A full block leaves no room and stays on block 0: the final write takes it whole.
        {4, 32768, false, 0, 0},
        {5, 2 * 32768 + 1, false, 2, 32767},
        {5, 2 * 32768 + 32767, false, 2, 1},
        // In memory the copy stays two blocks behind the input and never streams.
        {20, 18 * 32768, false, 17, 0},
        {2, 32768, false, 0, 0},
        {2, 3 * 32768 + 10, true, 0, 32758},
        {3, 5 * 32768, true, 0, 0},
        {6, 9 * 32768 + 300, true, 0, 32468},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.blocks << " blocks, " << c.size << " bytes");
        usePool(c.blocks);
        const Bytes input = patterned(c.size);
        const FileRun run = runFile(input, copyThrough);
        EXPECT_EQ(run.output, input);
        EXPECT_EQ(run.streamed, c.streamed);
        EXPECT_EQ(run.outputIndex, c.outputIndex);
        EXPECT_EQ(run.outputRoomLeft, c.outputRoomLeft);
    }
}

TEST_F(DispatchTest, CopyStopsAtAShortDeviceWrite) {
    usePool(3);
    // Five blocks exceed the one-block capacity of this pool, so the copy streams. The device is
    // set up in here because runFile has already started a new record by the time the converter
    // runs.
    const FileRun run = runFile(patterned(5 * 32768), [](FileConversion& file) {
        memory_files::files.outputKind = memory_files::OutputKind::device;
        memory_files::files.outputRoom = 32768 + 5;
        copyThrough(file);
    });
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.output.size(), 32768u + 5);
    // The first write is taken whole and the second only for 5 bytes. That ends the copy, and the
    // harness adds no final write after a stop, so the count stays at two.
    EXPECT_EQ(memory_files::files.writeLengths.size(), 2u);
}

}  // namespace
}  // namespace xel::testing
