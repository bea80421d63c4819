// Standard input as a filter. Redirected from a file it is one file of known size for the
// pipeline (a pipe has its own road, piped_input.cpp); from a device it is converted piece by
// piece as the reads deliver it, the conversion's state carried from one piece to the next.
#include "files/stream_mode.h"

#include <algorithm>
#include <cstring>

#include "convert/cut_characters.h"
#include "convert/file_conversion.h"
#include "detect/code_decision.h"
#include "detect/kanji_detection.h"
#include "detect/utf16_text.h"
#include "detect/utf8_text.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/current_file.h"
#include "files/host_files.h"
#include "files/input_output.h"
#include "files/run_state.h"
#include "files/stream_conversion.h"
#include "platform/error_codes.h"
#include "platform/file_services.h"
#include "report/run_end.h"
#include "report/safe_points.h"

namespace xel {

namespace {

constexpr int fromStart = 0;
constexpr int fromEnd = 2;
constexpr std::uint16_t pieceBlock = 1;

// The bytes at the end of a piece read before the code is known to hold back for the next one.
// Such a piece is copied: a UTF-8 sequence that the UTF-8 test saw cut, and the start of a
// sequence that detection waits to see completed (a lead byte, ESC, ESC $), go with the next
// piece instead, so that they are converted whole once the code is known. Once it is, the
// conversion carries a cut character (an escape sequence, a unit of UTF-16, the JIS shift state)
// by itself.
std::uint32_t heldBackLength(const FileConversion& file, const std::uint8_t* piece, std::uint32_t count) {
    if (file.inputCode != codeUndetermined) return 0;
    std::uint32_t held = isUtf8SequenceCut(file.detection) ? cutCharacterLength(codeUtf8, piece, count) : 0;
    held = std::max(held, pendingSequenceLength(file.detection));
    return std::min(held, count);
}

}  // namespace

std::int64_t standardInputSize() {
    std::int64_t size = 0;
    std::int64_t start = 0;
    if (seekHandle(standardInput, 0, fromEnd, size) != noError) failWith(errorInternal);
    if (seekHandle(standardInput, 0, fromStart, start) != noError) failWith(errorInternal);
    return size;
}

std::uint32_t readStandardInput(std::uint8_t* piece, std::uint32_t offset) {
    checkInterrupt();
    std::uint32_t count = 0;
    if (readHandle(standardInput, piece + offset, blockSize - offset, count) != noError) {
        count = 0;  // a failing read ends the input
    }
    checkInterrupt();
    return count;
}

void runStreamMode() {
    FileScope scope;
    FileState& fileState = scope.state;
    HostFiles hostFiles(fileState);
    FileConversion file(kernelSettingsOfRun(), runState.pool, hostFiles);
    FilePlan& plan = file.plan;
    const RunSettings& settings = runSettings;
    plan.streaming = true;
    plan.outputIndex = 0;
    plan.fitsInMemory = true;
    plan.inputIndex = pieceBlock;
    plan.lastIndex = pieceBlock;
    CodeSearch search{file.detection, file.settings.detection};
    fileState.newlineConversion = settings.newlineMode;
    std::uint8_t* const piece = file.pool.blocks[pieceBlock];
    std::uint32_t carried = 0;  // bytes held back from the last piece, at the piece's start
    file.port.openOutput(file);
    StreamConversion conversion(file);
    startStreamConversion(conversion, true);
    std::uint8_t conversionCode = file.inputCode;  // the code the conversion was started for
    bool textStarted = false;

    for (;;) {
        file.isBinary = false;
        fileState.crCarry = 0;  // a CR ending one piece and an LF starting the next stay two newlines
        const std::uint32_t read = readStandardInput(piece, carried);
        const bool inputEnded = read == 0;
        if (inputEnded && carried == 0) break;
        if (read != 0 && !textStarted && carried == 0) {
            // UTF-16 by the byte order mark at the start of the input, before the other tests.
            if (!settings.inputCodeForced) {
                file.inputCode = detectUtf16Text(piece, read);
            } else if (isUtf16Code(file.inputCode)) {
                file.inputCode = forcedUtf16Order(piece, read);
            }
        }
        if (read != 0 && file.inputCode == codeUndetermined) {
            // The UTF-8 test comes first for each piece. What detectKanjiCode finds in a piece
            // that ends inside a UTF-8 sequence waits for the next piece, which completes it.
            // Held-back bytes were looked at with the piece they came in.
            file.inputCode = searchCode(search, piece + carried, read, SearchRange::endsUnlessCut);
        }
        if (file.inputCode != conversionCode) {  // detected in this piece: converted from here on
            startStreamConversion(conversion, !textStarted);
            conversionCode = file.inputCode;
        }
        const std::uint32_t count = carried + read;
        // At the end of the input a held-back character is converted as the cut one it is.
        const std::uint32_t held = inputEnded ? 0 : heldBackLength(file, piece, count);
        const std::uint32_t converted = count - held;
        plan.firstBlockSize = static_cast<std::uint16_t>(converted);
        if (converted != 0) {
            if (!convertPiece(conversion, piece, converted)) return;
            textStarted = true;
        }
        if (inputEnded) break;
        std::memmove(piece, piece + converted, held);
        carried = held;
    }
    finishStream(conversion);
}

}  // namespace xel
