// Every converter through the block cursors, on a file long enough to cross block and chunk
// boundaries, under pools of two, three, four and twenty blocks: in memory, streaming chunk by
// chunk, and switching to streaming when the output catches up with the input. The output must
// be what the plain rules of tests/properties/reference_converters.h give, the same bytes in
// every layout and as a piece of standard input, and a device that takes only part of it must
// get exactly a leading part of it.
//
// Input: a converter byte, a settings byte, two layout bytes, then the text. The file is the text
// itself, or the text repeated up to a length near one, two or three blocks, so that the blocks
// split it at a place the layout bytes choose.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "conversion_runs.h"
#include "convert/dispatch.h"
#include "convert/jis_output.h"
#include "driver/run_settings.h"
#include "properties/reference_converters.h"
#include "support/settings_for_tests.h"

using namespace xel;
using namespace xel::fuzz;

namespace {

constexpr Converter converters[] = {sjisToEuc, eucToSjis, sjisToJis,   eucToJis,          jisToSjis,
                                    jisToEuc,  jisToJis,  copyThrough, dispatchConversion};

// What the plain rules give for the converter that runs.
Bytes referenceOutput(Converter converter, const Bytes& input, const reference::JisSettings& jis) {
    using reference::JisTarget;
    if (converter == dispatchConversion) {
        if (memory_files::nextFile.isBinary) return input;
        const std::uint8_t in = runSettings.inputCode, out = runSettings.outputCode;
        if (in == codeSjis && out == codeEuc)
            converter = sjisToEuc;
        else if (in == codeSjis && out == codeJis)
            converter = sjisToJis;
        else if (in == codeEuc && out == codeSjis)
            converter = eucToSjis;
        else if (in == codeEuc && out == codeJis)
            converter = eucToJis;
        else if (in == codeJis && out == codeSjis)
            converter = jisToSjis;
        else if (in == codeJis && out == codeEuc)
            converter = jisToEuc;
        else if (in == codeJis && out == codeJis)
            converter = jisToJis;
        else
            return input;
    }
    if (converter == sjisToEuc) return reference::sjisToEuc(input);
    if (converter == eucToSjis) return reference::eucToSjis(input);
    if (converter == sjisToJis) return reference::sjisToJis(input, jis);
    if (converter == eucToJis) return reference::eucToJis(input, jis);
    if (converter == jisToSjis) return reference::fromJis(input, JisTarget::sjis, jis);
    if (converter == jisToEuc) return reference::fromJis(input, JisTarget::euc, jis);
    if (converter == jisToJis) return reference::fromJis(input, JisTarget::jis, jis);
    return input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<ConversionInput> input = readConversionInput(data, size, converters);
    if (!input) return 0;
    const auto& [converter, settings, layout, text] = *input;

    settingsForTests() = RunSettings{};
    useJisVariant(settings);
    settingsForTests().inputCode = static_cast<KanjiCode>((settings >> 3) % 7);  // for the dispatch: 0 to 6
    settingsForTests().outputCode = static_cast<KanjiCode>(1 + (settings >> 6) % 3);
    memory_files::nextFile.isBinary = (settings & 0x20) != 0 && converter == dispatchConversion;

    const Bytes file = fileOfLayout(text, layout);

    std::optional<Bytes> written;  // by the pool of twenty blocks
    for (const int poolBlocks : {20, 2, 3, 4}) {
        usePool(poolBlocks);
        const Run run = convertFile(file, converter, static_cast<std::uint8_t>(poolBlocks * 37), std::nullopt,
                                    memory_files::OutputKind::disk);
        FUZZ_CHECK(!run.endedWith && !run.stopped, "a pool of %d blocks ended the conversion", poolBlocks);
        FUZZ_CHECK(run.wholeInputRead, "a pool of %d blocks left input unread or not closed once", poolBlocks);
        if (!written) {
            written = run.output;
        } else {
            FUZZ_CHECK(run.output == *written,
                       "a pool of %d blocks gave %zu bytes, twenty blocks %zu; first difference at %zu", poolBlocks,
                       run.output.size(), written->size(), firstDifference(run.output, *written));
        }
    }
    const Bytes plain = referenceOutput(converter, file, referenceJisSettings());
    FUZZ_CHECK(*written == plain, "%zu bytes written, the plain rules give %zu; first difference at %zu",
               written->size(), plain.size(), firstDifference(*written, plain));

    // A piece of standard input is converted as an input of its own: as the same bytes in a file.
    if (file.size() <= blockSize) {
        usePool(2);
        const Bytes piece = convertPiece(file, converter, 0x3C);
        FUZZ_CHECK(piece == *written, "a piece gave %zu bytes, the file %zu", piece.size(), written->size());
    }

    // A device that takes fewer bytes than offered stops the output; what it took is the start
    // of the full output. A disk that fills ends the run with "Disk full.".
    if (written->size() > 1) {
        const std::size_t room = layout % written->size();
        checkDeviceTakesTheStart(file, converter, *written, room);
        if ((layout & 0x3800) == 0) {
            const Run disk = convertFile(file, converter, 0xA5, room, memory_files::OutputKind::disk);
            FUZZ_CHECK(disk.endedWith && *disk.endedWith == 101, "a full disk did not end the run with 101");
        }
    }
    return 0;
}
