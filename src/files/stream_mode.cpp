// Standard input as a filter. Redirected from a file (or a pipe, which the platform spools to a
// file) it is one file of known size for the pipeline; from a device it is converted piece by
// piece as the reads deliver it, each piece on its own.
#include "files/stream_mode.h"

#include "convert/converters.h"
#include "convert/dispatch.h"
#include "detect/kanji_detection.h"
#include "detect/utf8_text.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/current_file.h"
#include "files/input_output.h"
#include "files/output_writer.h"
#include "files/pipeline.h"
#include "platform/error_codes.h"
#include "platform/file_services.h"
#include "report/run_end.h"
#include "report/safe_points.h"

namespace xel {

namespace {

constexpr int fromStart = 0;
constexpr int fromEnd = 2;
constexpr std::uint16_t pieceBlock = 1;
constexpr std::uint16_t outputBlock = 0;

}  // namespace

std::int64_t standardInputSize() {
    std::int64_t size = 0;
    std::int64_t start = 0;
    // The first move of a piped standard input copies it into a temporary file: a full or
    // missing temporary directory ends the run with that error ("Disk full.", ...).
    const DosError firstMove = seekHandle(standardInput, 0, fromEnd, size);
    if (firstMove == errorInterrupted) checkInterrupt();  // while a pipe was copied: a safe point
    if (firstMove != noError) failWith(firstMove);
    if (seekHandle(standardInput, 0, fromStart, start) != noError) failWith(errorInternal);
    return size;
}

std::uint32_t readStandardInput() {
    checkInterrupt();
    std::uint32_t count = 0;
    if (readHandle(standardInput, blockPool.blocks[pieceBlock], blockSize, count) != noError) {
        count = 0;  // a failing read ends the input
    }
    checkInterrupt();
    return count;
}

void runStreamMode() {
    FilePlan& plan = filePlan;
    RunSettings& settings = runSettings;
    plan.streaming = true;
    plan.outputIndex = 0;
    plan.fitsInMemory = true;
    clearDetectionCarry();
    if (!settings.inputCodeForced) settings.inputCode = codeUndetermined;
    Utf8Finding utf8 = utf8Undecided;
    KanjiCode kanjiCode = codeUndetermined;
    newlineConversion = settings.newlineMode;
    openOutput();

    for (;;) {
        plan.inputIndex = pieceBlock;
        plan.lastIndex = pieceBlock;
        plan.outputStopped = false;
        isBinary = false;
        crCarry = 0;
        const std::uint32_t count = readStandardInput();
        plan.firstBlockSize = static_cast<std::uint16_t>(count);
        plan.lastBlockSize = static_cast<std::uint16_t>(count);
        if (count == 0) break;
        if (settings.inputCode == codeUndetermined) {
            // The UTF-8 test comes first for each piece. What detectKanjiCode finds in a piece
            // that ends inside a UTF-8 sequence waits for the next piece, which completes it.
            const std::uint8_t* piece = blockPool.blocks[pieceBlock];
            if (utf8 == utf8Undecided) utf8 = testUtf8Text(piece, count);
            if (kanjiCode == codeUndetermined) kanjiCode = detectKanjiCode(piece, count);
            if (utf8 == utf8Text) {
                settings.inputCode = codeUtf8;
            } else if (utf8 == notUtf8 || !isUtf8SequenceCut()) {
                settings.inputCode = kanjiCode;
            }
        }
        dispatchConversion();
        if (plan.outputStopped) break;
        const std::uint16_t handed =
            writeBlock(blockPool.blocks[outputBlock], blockSize - plan.outputRoomLeft, false);
        // What came before the character is written; the run ends there.
        if (unconvertibleFound) failWith(errorUnconvertible);
        if (bytesWritten != handed) break;
    }
}

}  // namespace xel
