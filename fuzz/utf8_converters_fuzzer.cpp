// The conversions to and from UTF-8 and UTF-16 through the block cursors, on a file long enough to cross
// block and chunk boundaries, under pools of two, three, four and twenty blocks. With /R the
// output must be what the plain rules of tests/properties/reference_utf8.h (and reference_utf16.h) give; without it,
// the conversion must stop exactly when those rules meet a sequence that cannot be converted, with the output of the
// text before it and nothing of the sequence or after. The same in every layout and as a piece of standard input; a
// device that takes part of the output gets its start.
//
// Input: a converter byte, a settings byte (7-bit, escape variant, /R), two layout bytes, then
// the text, which is used itself or repeated to near one, two or three blocks.
#include <algorithm>
#include <vector>

#include "conversion_runs.h"
#include "convert/dispatch.h"
#include "convert/jis_output.h"
#include "driver/run_settings.h"
#include "properties/reference_utf16.h"
#include "properties/reference_utf8.h"
#include "support/settings_for_tests.h"

using namespace xel;
using namespace xel::fuzz;

namespace {

constexpr Converter converters[] = {
    sjisToUtf8,         eucToUtf8,     jisToUtf8,     utf8ToSjis,       utf8ToEuc,        utf8ToJis,
    dispatchConversion, sjisToUtf16le, eucToUtf16be,  jisToUtf16le,     utf8ToUtf16be,    utf16leToSjis,
    utf16beToEuc,       utf16leToJis,  utf16beToUtf8, utf16leToUtf16be, utf16beToUtf16be,
};

// The rules of UTF-16, or nothing for a conversion of UTF-8 alone.
std::optional<reference::Utf8Result> utf16Reference(Converter converter, const Bytes& input,
                                                    const reference::JisSettings& jis) {
    using reference::codePointsToLegacy;
    using reference::throughUtf8ToUtf16;
    using reference::utf16CodePoints;
    const auto toJis = [&jis](const Bytes& utf8) { return reference::utf8ToJis(utf8, jis); };
    if (converter == sjisToUtf16le) return throughUtf8ToUtf16(reference::sjisToUtf8(input), true);
    if (converter == eucToUtf16be) return throughUtf8ToUtf16(reference::eucToUtf8(input), false);
    if (converter == jisToUtf16le) return throughUtf8ToUtf16(reference::jisToUtf8(input, jis.sevenBit), true);
    if (converter == utf8ToUtf16be) return reference::writeCodePoints(reference::utf8CodePoints(input), {true, false});
    if (converter == utf16leToSjis) return codePointsToLegacy(utf16CodePoints(input, true), reference::utf8ToSjis);
    if (converter == utf16beToEuc) return codePointsToLegacy(utf16CodePoints(input, false), reference::utf8ToEuc);
    if (converter == utf16leToJis) return codePointsToLegacy(utf16CodePoints(input, true), toJis);
    if (converter == utf16beToUtf8) return reference::writeCodePoints(utf16CodePoints(input, false), {false, false});
    if (converter == utf16leToUtf16be) return reference::writeCodePoints(utf16CodePoints(input, true), {true, false});
    if (converter == utf16beToUtf16be) return reference::writeCodePoints(utf16CodePoints(input, false), {true, false});
    return std::nullopt;
}

reference::Utf8Result referenceOutput(Converter converter, const Bytes& input, const reference::JisSettings& jis) {
    if (const auto utf16 = utf16Reference(converter, input, jis)) return *utf16;
    if (converter == dispatchConversion) {
        const std::uint8_t in = runSettings.inputCode, out = runSettings.outputCode;
        if (out == codeUtf8)
            converter = in == codeSjis ? sjisToUtf8 : in == codeEuc ? eucToUtf8 : jisToUtf8;
        else
            converter = out == codeSjis ? utf8ToSjis : out == codeEuc ? utf8ToEuc : utf8ToJis;
    }
    if (converter == sjisToUtf8) return reference::sjisToUtf8(input);
    if (converter == eucToUtf8) return reference::eucToUtf8(input);
    if (converter == jisToUtf8) return reference::jisToUtf8(input, jis.sevenBit);
    if (converter == utf8ToSjis) return reference::utf8ToSjis(input);
    if (converter == utf8ToEuc) return reference::utf8ToEuc(input);
    return reference::utf8ToJis(input, jis);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<ConversionInput> input = readConversionInput(data, size, converters);
    if (!input) return 0;
    const auto& [converter, settings, layout, text] = *input;

    settingsForTests() = RunSettings{};
    useJisVariant(settings);
    settingsForTests().replaceUnconvertible = (settings >> 3) & 1;
    // For the dispatch: one of the six pairs with UTF-8 on one side.
    const unsigned pair = (settings >> 4) % 6;
    settingsForTests().inputCode = pair < 3 ? static_cast<KanjiCode>(1 + pair) : codeUtf8;
    settingsForTests().outputCode = pair < 3 ? codeUtf8 : static_cast<KanjiCode>(pair - 2);
    memory_files::nextFile.isBinary = false;

    const Bytes file = fileOfLayout(text, layout);
    const reference::Utf8Result plain = referenceOutput(converter, file, referenceJisSettings());
    const bool replacing = runSettings.replaceUnconvertible != 0;
    const Bytes& expected = replacing ? plain.replaced : plain.stopped;
    const bool stops = !replacing && plain.unconvertible;

    for (const int poolBlocks : {20, 2, 3, 4}) {
        usePool(poolBlocks);
        const Run run = convertFile(file, converter, static_cast<std::uint8_t>(poolBlocks * 37), std::nullopt,
                                    memory_files::OutputKind::disk);
        FUZZ_CHECK(!run.endedWith && !run.stopped, "a pool of %d blocks ended the conversion", poolBlocks);
        FUZZ_CHECK(run.unconvertible == stops, "a pool of %d blocks: unconvertibleFound %d, the plain rules %d",
                   poolBlocks, run.unconvertible, stops);
        FUZZ_CHECK(stops || run.wholeInputRead, "a pool of %d blocks left input unread", poolBlocks);
        FUZZ_CHECK(run.output == expected,
                   "a pool of %d blocks wrote %zu bytes, the plain rules give %zu%s; first difference at %zu",
                   poolBlocks, run.output.size(), expected.size(), stops ? " before the stop" : "",
                   firstDifference(run.output, expected));
    }

    if (file.size() <= blockSize) {
        usePool(2);
        bool pieceStopped = false;
        const Bytes piece = convertPiece(file, converter, 0x3C, &pieceStopped);
        FUZZ_CHECK(pieceStopped == stops, "a piece: stopped at an unconvertible sequence %d", pieceStopped);
        FUZZ_CHECK(piece == expected, "a piece gave %zu bytes, the plain rules %zu", piece.size(), expected.size());
    }

    if (expected.size() > 1) {
        checkDeviceTakesTheStart(file, converter, expected, layout % expected.size());
    }
    return 0;
}
