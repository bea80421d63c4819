// A text handed to the stream conversion in pieces, cut at every place, writes what it writes
// in one piece: a JIS character, an escape sequence, an open kanji run and a SO section go on
// into the next piece, and under /Z only the ^Z that ends the whole output is left out.
#include "files/stream_conversion.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/run_state.h"
#include "files/current_file.h"
#include "files/host_files.h"
#include "report/run_end.h"
#include "support/scratch_directory.h"
#include "support/settings_for_tests.h"

namespace xel {
namespace {

class StreamConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        settingsForTests() = RunSettings{};
        sizeBlockPoolForTests(runState.pool, 22 * 32768 + 1024);
        outputPath = (directory / "out").string();
    }

    // The text in pieces cut at the given places; the output, and the exit code where the run
    // ended.
    std::pair<std::string, int> convert(const std::string& text, const std::vector<std::size_t>& cuts) {
        const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        FileState fileState;
        fileState.outputFile = output;
        fileState.outputKind = OutputKind::ontoStandardOutput;
        fileState.newlineConversion = 0;
        fileState.crCarry = 0;
        // The file's code is the one the case names in runSettings.inputCode.
        HostFiles hostFiles(fileState);
        FileConversion file(kernelSettingsOfRun(), runState.pool, hostFiles);
        file.inputCode = runSettings.inputCode;
        StreamConversion conversion(file);
        conversion.dropsCtrlZ = runSettings.removeCtrlZ != 0;
        startStreamConversion(conversion, true);
        int exitCode = 0;
        try {
            std::size_t from = 0;
            for (std::size_t to : cuts) {
                convertPiece(conversion, reinterpret_cast<const std::uint8_t*>(text.data()) + from,
                             static_cast<std::uint32_t>(to - from));
                from = to;
            }
            convertPiece(conversion, reinterpret_cast<const std::uint8_t*>(text.data()) + from,
                         static_cast<std::uint32_t>(text.size() - from));
            finishStream(conversion);
        } catch (const RunEnd& end) {
            exitCode = end.exitCode;
        }
        close(output);
        std::ifstream in(outputPath, std::ios::binary);
        return {std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), exitCode};
    }

    testing::ScratchDirectory directory;
    std::string outputPath;
};

TEST_F(StreamConversionTest, EveryCutWritesWhatOnePieceWrites) {
    struct Case {
        const char* name;
        KanjiCode input, output;
        bool sevenBit, removeCtrlZ;
        std::string text;
    };
    const Case cases[] = {
        {"JIS into UTF-8", codeJis, codeUtf8, false, false, "a\x1b$B0!0\"\x1b(B b\x1b(I1\x1b(B\n"},
        {"JIS into Shift-JIS, SO kana", codeJis, codeSjis, true, false, "\x1b$B0!\x1b(J\x0e\x31\x32\x0f x\n"},
        {"JIS written again", codeJis, codeJis, false, false, "\x1b$B0!0!\x1b(B\n\x1bK0!\x1bH\n"},
        {"Shift-JIS into JIS, a run open at the cut", codeSjis, codeJis, true, false, "\x88\x9f\x88\x9f\xb1 a\n"},
        {"UTF-8 into EUC", codeUtf8, codeEuc, false, false, "\xef\xbb\xbf\xe4\xba\x9c\xef\xbd\xb1\n"},
        {"a ^Z at the end", codeSjis, codeEuc, false, true, "\x88\x9f\x1a\x1a"},
        {"a ^Z copied", codeUndetermined, codeEuc, false, true, "ab\x1a\x1a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settingsForTests().inputCode = c.input;
        settingsForTests().outputCode = c.output;
        settingsForTests().sevenBit = c.sevenBit;
        settingsForTests().removeCtrlZ = c.removeCtrlZ;
        const auto whole = convert(c.text, {});
        EXPECT_EQ(whole.second, 0);
        for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
            EXPECT_EQ(convert(c.text, {cut}), whole) << "cut at " << cut;
        }
        std::vector<std::size_t> everyByte;
        for (std::size_t at = 1; at < c.text.size(); ++at) everyByte.push_back(at);
        EXPECT_EQ(convert(c.text, everyByte), whole) << "a byte a piece";
    }
    // The one ^Z at the end is left out, one inside is kept; a JIS character is converted whole.
    settingsForTests().inputCode = codeSjis;
    settingsForTests().outputCode = codeEuc;
    settingsForTests().removeCtrlZ = true;
    EXPECT_EQ(convert("\x88\x9f\x1a\x1a", {3}).first, "\xb0\xa1\x1a");
    settingsForTests().inputCode = codeJis;
    settingsForTests().outputCode = codeUtf8;
    settingsForTests().removeCtrlZ = false;
    EXPECT_EQ(convert("\x1b$B0!\x1b(B\n", {4}).first, "\xe4\xba\x9c\n");
}

TEST_F(StreamConversionTest, UnconvertibleCharacterCutBetweenPiecesEndsTheRunAfterTheTextBefore) {
    settingsForTests().inputCode = codeUtf8;
    settingsForTests().outputCode = codeSjis;
    const std::string text = "ab\xf0\x9f\x98\x80z\n";  // an emoji Shift-JIS has not
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        const auto [output, exitCode] = convert(text, {cut});
        EXPECT_EQ(output, "ab");
        EXPECT_EQ(exitCode, 107);
    }
}

}  // namespace
}  // namespace xel
