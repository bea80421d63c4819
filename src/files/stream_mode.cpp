// Standard input as a filter. Redirected from a file (or a pipe, which the platform spools to a
// file) it is one file of known size for the pipeline; from a device it is converted piece by
// piece as the reads deliver it, each piece on its own.
#include "files/stream_mode.h"

#include <algorithm>
#include <cstring>

#include "convert/converters.h"
#include "convert/cut_characters.h"
#include "convert/dispatch.h"
#include "detect/code_decision.h"
#include "detect/kanji_detection.h"
#include "detect/utf16_text.h"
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

// The conversions to and from UTF-8 read characters whole, and stop at (or replace) one cut by
// the end of their input: a piece of theirs holds back a character that the next read completes.
bool carriesCutCharacters() {
    const std::uint8_t input = runSettings.inputCode;
    const std::uint8_t output = runSettings.outputCode;
    const bool known = input == codeSjis || input == codeEuc || input == codeJis || input == codeUtf8;
    if (isUtf16Code(input)) return true;  // read in units, whatever the target
    return known && ((input == codeUtf8) != (output == codeUtf8) || isUtf16Code(output));
}

// The bytes at the end of the piece to hold back for the next one. While the code is not known
// the piece is copied: a UTF-8 sequence that the UTF-8 test saw cut, and (for UTF-8 output) the
// start of a sequence that detection waits to see completed, go with the next piece instead, so
// that they are converted whole once the code is known.
std::uint32_t heldBackLength(const std::uint8_t* piece, std::uint32_t count) {
    const std::uint8_t input = runSettings.inputCode;
    if (input != codeUndetermined) return carriesCutCharacters() ? cutCharacterLength(input, piece, count) : 0;
    std::uint32_t held = isUtf8SequenceCut() ? cutCharacterLength(codeUtf8, piece, count) : 0;
    if (runSettings.outputCode == codeUtf8) held = std::max(held, pendingSequenceLength());
    return std::min(held, count);
}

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

std::uint32_t readStandardInput(std::uint32_t offset) {
    checkInterrupt();
    std::uint32_t count = 0;
    if (readHandle(standardInput, blockPool.blocks[pieceBlock] + offset, blockSize - offset, count) != noError) {
        count = 0;  // a failing read ends the input
    }
    checkInterrupt();
    return count;
}

void runStreamMode() {
    startFile();
    FilePlan& plan = filePlan;
    RunSettings& settings = runSettings;
    plan.streaming = true;
    plan.outputIndex = 0;
    plan.fitsInMemory = true;
    CodeSearch search;
    currentFile.newlineConversion = settings.newlineMode;
    std::uint8_t* const piece = blockPool.blocks[pieceBlock];
    std::uint32_t carried = 0;  // a cut character held back from the last piece, at the piece's start
    openOutput();

    for (;;) {
        plan.inputIndex = pieceBlock;
        plan.lastIndex = pieceBlock;
        plan.outputStopped = false;
        isBinary = false;
        currentFile.crCarry = 0;
        const std::uint32_t read = readStandardInput(carried);
        const bool inputEnded = read == 0;
        if (inputEnded && carried == 0) break;
        if (read != 0 && atStartOfText && carried == 0) {
            // UTF-16 by the byte order mark at the start of the input, before the other tests.
            if (!settings.inputCodeForced) {
                settings.inputCode = detectUtf16Text(piece, read);
            } else if (isUtf16Code(settings.inputCode)) {
                settings.inputCode = forcedUtf16Order(piece, read);
            }
        }
        if (read != 0 && settings.inputCode == codeUndetermined) {
            // The UTF-8 test comes first for each piece. What detectKanjiCode finds in a piece
            // that ends inside a UTF-8 sequence waits for the next piece, which completes it.
            // Held-back bytes were looked at with the piece they came in.
            settings.inputCode = searchCode(search, piece + carried, read, SearchRange::endsUnlessCut);
        }
        const std::uint32_t count = carried + read;
        // At the end of the input a held-back character is converted as the cut one it is.
        const std::uint32_t held = inputEnded ? 0 : heldBackLength(piece, count);
        const std::uint32_t converted = count - held;
        plan.firstBlockSize = static_cast<std::uint16_t>(converted);
        plan.lastBlockSize = static_cast<std::uint16_t>(converted);
        if (converted != 0) {
            dispatchConversion();
            atStartOfText = false;
            if (plan.outputStopped) break;
            const std::uint16_t handed =
                writeBlock(blockPool.blocks[outputBlock], blockSize - plan.outputRoomLeft, false);
            // What came before the character is written; the run ends there.
            if (unconvertibleFound) failWith(errorUnconvertible);
            if (bytesWritten != handed) break;
        }
        if (inputEnded) break;
        std::memmove(piece, piece + converted, held);
        carried = held;
    }
}

}  // namespace xel
