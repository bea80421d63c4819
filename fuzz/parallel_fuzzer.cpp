// The parallel road against the one-thread road on the same input: the bytes, the writes handed
// to writeBlock, the stop and nulByteRead must be the same, for any text, pair of codes and
// settings, with pieces of a size the input chooses, under pools whose chunks are one or two
// blocks, on two or three worker threads.
//
// Input: a pair byte, a settings byte, a layout byte, a piece-size byte, then the text, repeated
// to cross at least two chunks.
#include <algorithm>
#include <cstring>
#include <vector>

#include "convert/dispatch.h"
#include "convert/file_port.h"
#include "convert/in_memory_files.h"
#include "convert/jis_output.h"
#include "convert/parallel_conversion.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "fuzz_check.h"
#include "report/run_end.h"
#include "support/settings_for_tests.h"

using namespace xel;

namespace {

using memory_files::Bytes;
using memory_files::files;

constexpr KanjiCode codes[] = {codeSjis, codeEuc, codeJis, codeUtf8};
constexpr std::uint16_t kanjiIns[] = {escapeWord('$', 'B'), escapeWord('$', '@'), escapeWord(0, 'K')};
constexpr std::uint16_t kanjiOuts[] = {escapeWord('(', 'J'), escapeWord('(', 'B'), escapeWord(0, 'H')};

struct Outcome {
    Bytes output;
    std::vector<std::uint32_t> lengths;
    std::vector<bool> finals;
    int stop = -1;
    bool nul = false;
    int error = -1;
};

template <class Convert>
Outcome runOnce(const Bytes& text, bool nulMeansBinary, Convert convert) {
    memory_files::nextFile.nulMeansBinary = nulMeansBinary;
    memory_files::resetFiles(text);
    FileConversion& file = memory_files::conversion();
    Outcome outcome;
    try {
        memory_files::readFirstChunk();
        if (!file.nulByteRead) {
            outcome.stop = static_cast<int>(convert(file));
            outcome.nul = file.nulByteRead;
            if (!outcome.nul) memory_files::writeRemainingOutput();
        }
    } catch (const RunEnd& end) {
        outcome.error = end.exitCode;
    }
    outcome.output = files.output;
    outcome.lengths = files.writeLengths;
    outcome.finals = files.finalWrites;
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint8_t pair = data[0], settings = data[1], layout = data[2], pieces = data[3];
    const KanjiCode from = codes[pair & 3];
    const KanjiCode to = codes[(pair >> 2) & 3];
    settingsForTests() = RunSettings{};
    settingsForTests().inputCode = from;
    settingsForTests().outputCode = to;
    settingsForTests().replaceUnconvertible = settings & 1;
    settingsForTests().sevenBit = (settings >> 1) & 1;
    settingsForTests().jisKanjiIn = kanjiIns[((settings >> 2) & 3) % 3];
    settingsForTests().jisKanjiOut = kanjiOuts[((settings >> 4) & 3) % 3];
    // The converter the parallel road takes for a file of these codes; none for a pair that is
    // copied.
    memory_files::resetFiles({});
    const SpanConverter converter = fileConverter(memory_files::conversion()).overSpan;
    if (converter == nullptr) return 0;
    const bool nulMeansBinary = (settings >> 6) & 1;
    const int blocks = 3 + (layout & 1);
    sizeBlockPoolForTests(memory_files::pool, blocks * 32768 + 1024);

    Bytes text(data + 4, data + size);
    const std::size_t wanted = static_cast<std::size_t>(memory_files::pool.capacity) * 2 + 1 + (layout >> 1) * 97u;
    while (text.size() < wanted) text.insert(text.end(), data + 4, data + size);
    text.resize(wanted);

    // Pieces as small as the input asks, but at most about a thousand of them: each costs a task,
    // and a JIS piece converts the text before its cut again, which under the sanitizers would
    // take one input past the fuzzer's time limit. The unit test cuts pieces down to 3 bytes.
    const std::size_t pieceBytes = std::max<std::size_t>(1u + pieces * 23u, wanted / 1024);
    const Outcome serial = runOnce(text, nulMeansBinary, [](FileConversion& file) { return dispatchConversion(file); });
    const Outcome parallel = runOnce(text, nulMeansBinary, [&](FileConversion& file) {
        return *convertInParallel(file, converter, from == codeJis, conversionSettingsOf(file),
                                  ParallelSettings{2u + (pieces & 1), pieceBytes});
    });
    FUZZ_CHECK(parallel.output == serial.output, "output differs: %zu against %zu bytes", parallel.output.size(),
               serial.output.size());
    FUZZ_CHECK(parallel.lengths == serial.lengths && parallel.finals == serial.finals, "the writes differ");
    FUZZ_CHECK(parallel.stop == serial.stop && parallel.nul == serial.nul && parallel.error == serial.error,
               "stop %d/%d nul %d/%d error %d/%d", parallel.stop, serial.stop, parallel.nul, serial.nul, parallel.error,
               serial.error);
    return 0;
}
