// writeBlock's newline conversion over pieces cut anywhere, each in a buffer of its own size,
// written to an in-memory file. LF, CR LF and a lone CR each become exactly one newline of the
// chosen kind, also where a CR ends one piece and its LF starts the next, and where a piece of
// more than 16384 bytes is converted to CR LF in two halves.
//
// Input: a mode byte (CR LF, LF or CR), two seed bytes for the cuts, a length byte, the text. The
// output is the text itself, or the text repeated to near 16 or 32 KiB or over a block.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/current_file.h"
#include "files/host_files.h"
#include "files/input_output.h"
#include "files/output_writer.h"
#include "files/run_state.h"
#include "fuzz_check.h"
#include "support/settings_for_tests.h"

using namespace xel;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes expectedNewlines(const Bytes& text, std::uint8_t mode) {
    Bytes out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t b = text[i];
        if (b != 0x0D && b != 0x0A) {
            out.push_back(b);
            continue;
        }
        if (b == 0x0D && i + 1 < text.size() && text[i + 1] == 0x0A) ++i;
        if (mode == 1) {
            out.push_back(0x0D);
            out.push_back(0x0A);
        } else {
            out.push_back(mode == 2 ? 0x0A : 0x0D);
        }
    }
    return out;
}

// The file whose output the newlines go to: a memory file made once.
FileState fileState;

Bytes fileContents(int handle) {
    Bytes out(static_cast<std::size_t>(lseek(handle, 0, SEEK_END)));
    if (!out.empty() && pread(handle, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) out.clear();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    settingsForTests().newlineMode = 1;  // the pool then has its newline buffer
    sizeBlockPoolForTests(runState.pool, 2 * blockSize + blockSize + 1024);
    fileState.outputFile = memfd_create("xel-newline-fuzz", 0);
    return fileState.outputFile >= 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint8_t mode = 1 + data[0] % 3;
    fuzz::Generator generator(static_cast<std::uint64_t>(data[1] | (data[2] << 8)));
    static constexpr std::size_t lengths[] = {0, 16384, 32768, 40000};
    const Bytes text(data + 4, data + size);
    const std::size_t length = lengths[data[3] % 4] == 0 ? text.size() : lengths[data[3] % 4] - 128 + data[3] % 251;
    Bytes whole(length);
    for (std::size_t i = 0; i < length; ++i) whole[i] = text[i % text.size()];

    settingsForTests().newlineMode = mode;
    fileState.newlineConversion = mode;
    fileState.crCarry = 0;
    FUZZ_CHECK(ftruncate(fileState.outputFile, 0) == 0 && lseek(fileState.outputFile, 0, SEEK_SET) == 0,
               "cannot reset the output");

    HostFiles hostFiles(fileState);
    FileConversion file(kernelSettingsOfRun(), runState.pool, hostFiles);
    std::size_t start = 0;
    while (start < whole.size()) {
        // Mostly short pieces, sometimes empty ones, sometimes a whole block.
        std::size_t piece = 0;
        switch (generator.below(4)) {
            case 0:
                piece = generator.below(4);
                break;
            case 1:
                piece = generator.below(64);
                break;
            case 2:
                piece = generator.below(blockSize + 1);
                break;
            default:
                piece = 16384 + generator.below(3) - 1;
                break;
        }
        piece = std::min(piece, whole.size() - start);
        const Bytes source(whole.begin() + static_cast<std::ptrdiff_t>(start),
                           whole.begin() + static_cast<std::ptrdiff_t>(start + piece));
        const std::uint16_t handed = hostFiles.writeBlock(
            file, source.data(), static_cast<std::uint32_t>(source.size()), generator.below(2) == 0);
        FUZZ_CHECK(file.bytesWritten == handed, "a file took %u of %u bytes", file.bytesWritten, handed);
        start += piece;
    }
    const Bytes written = fileContents(fileState.outputFile);
    const Bytes expected = expectedNewlines(whole, mode);
    FUZZ_CHECK(written == expected, "mode %u: %zu bytes written, %zu expected", mode, written.size(), expected.size());
    return 0;
}
