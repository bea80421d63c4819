// A pipe is read as it comes and may never end (`yes`, `tail -f`), yet it gets what a disk file
// holding the same bytes gets: the binary test and the newline test on its first block, and
// detection block by block over the same 32768-byte blocks, reading on while the code is
// undecided. Only what a decision still needs is held back: the first 256 bytes for the binary
// test, the first block up to its first newline for the newline test, and, while the code is
// undecided, the text from the first byte that may take part in the decision or be converted (a
// byte with the high bit, SO, SI, an ESC but that of a coloured log) until what has arrived
// settles what detection of its whole block decides: at once for a sequence only one code
// produces (once the UTF-8 test has given up), at the block's end for UTF-8 and for the flags of
// ambiguous pairs. Plain 7-bit text before it is written as it comes, as every conversion writes
// it so. Once the code is known, every read is converted and written at once, the conversion's
// state carried across reads.
//
// The bytes read lie over the pool as a file's blocks would: block k of the input in pool block
// 1 + k % (blocks - 1), block 0 taking the output. When the bytes held back fill the pool before
// the code is decided, the decision is made on what was read: the held text is converted in the
// code found so far, or written as it is when none was found, and detection goes on.
#include "files/piped_input.h"

#include <algorithm>

#include "convert/file_conversion.h"
#include "detect/byte_classes.h"
#include "detect/code_decision.h"
#include "detect/binary_and_newline.h"
#include "detect/utf16_text.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/current_file.h"
#include "files/dry_run.h"
#include "files/host_files.h"
#include "files/input_output.h"
#include "files/run_state.h"
#include "files/pipeline.h"
#include "files/stream_conversion.h"
#include "platform/error_codes.h"
#include "platform/file_services.h"
#include "report/messages.h"
#include "report/run_end.h"
#include "report/safe_points.h"

namespace xel {

namespace {

constexpr std::uint32_t binarySampleSize = 256;  // what detectBinary looks at

// The input read so far, by offsets from its start.
struct PipedText {
    std::int64_t received = 0;  // bytes read
    std::int64_t passed = 0;    // bytes handed on: written as they are, or converted
    std::int64_t searched = 0;  // bytes detection has looked at: whole blocks, but at the end
    bool ended = false;
    bool decided = false;             // the conversion is fixed: everything read is converted at once
    const BlockPool* pool = nullptr;  // the file's, whose blocks 1 onward hold the input
    std::uint16_t slots = 0;
};

std::uint8_t* blockAt(const PipedText& text, std::int64_t offset) {
    return text.pool->blocks[1 + (offset / blockSize) % text.slots] + offset % blockSize;
}

std::uint8_t byteAt(const PipedText& text, std::int64_t offset) { return *blockAt(text, offset); }

// The first block's bytes read so far.
std::uint32_t firstBlockCount(const PipedText& text) {
    return static_cast<std::uint32_t>(std::min<std::int64_t>(text.received, blockSize));
}

// Whether the pool block the next read goes into still holds bytes that are needed: not yet
// handed on, or (while the code is undecided) not yet looked at by detection.
bool isPoolFull(const PipedText& text) {
    if (text.received % blockSize != 0) return false;
    const std::int64_t oldest = text.decided ? text.passed : std::min(text.passed, text.searched);
    return text.received / blockSize - oldest / blockSize >= text.slots;
}

// One read into the block the next byte falls in; a read that returns nothing is the end.
void readMore(PipedText& text) {
    const auto within = static_cast<std::uint32_t>(text.received % blockSize);
    checkInterrupt();
    std::uint32_t count = 0;
    const DosError error = readHandle(standardInput, blockAt(text, text.received), blockSize - within, count);
    checkInterrupt();
    if (error != noError) failWith(error);
    if (count == 0) text.ended = true;
    text.received += count;
}

// What the tests of the first block want: its first three bytes for a byte order mark, the whole
// block after a mark of UTF-16 (the UTF-16 test reads all of it), the first 256 bytes for the
// binary test (fewer only in a shorter input), and for the newline test the first newline of the
// block, with the byte after a CR (in UTF-16 units, the whole block).
bool firstBlockTestsCanRun(const PipedText& text) {
    if (text.ended) return true;
    const std::uint32_t count = firstBlockCount(text);
    if (count < 3) return false;
    const std::uint8_t* const firstBlock = blockAt(text, 0);
    const bool forced = runSettings.inputCodeForced != 0;
    const bool utf16Mark =
        (firstBlock[0] == 0xFF && firstBlock[1] == 0xFE) || (firstBlock[0] == 0xFE && firstBlock[1] == 0xFF);
    if (!forced && utf16Mark) return count == blockSize;
    if (!forced && count < binarySampleSize) return false;
    if (count == blockSize || runSettings.newlineAlways || runSettings.newlineMode == newlineNone) return true;
    // Binary input is not looked at for newlines.
    if (!forced && detectBinary(firstBlock, count) != 0) return true;
    if (forced && isUtf16Code(runSettings.inputCode)) return false;
    return detectNewline(firstBlock, count, true) != newlineNone;
}

// Hands on the bytes from passed up to end, each block's part as one piece.
bool handOn(PipedText& text, StreamConversion& conversion, std::int64_t end, bool convert) {
    while (text.passed < end) {
        const std::int64_t blockEnd = (text.passed / blockSize + 1) * blockSize;
        const auto count = static_cast<std::uint32_t>(std::min(end, blockEnd) - text.passed);
        const std::uint8_t* piece = blockAt(text, text.passed);
        text.passed += count;
        if (!(convert ? convertPiece(conversion, piece, count) : copyPiece(conversion, piece, count))) return false;
    }
    return true;
}

// The length of the text at offset that decides no code and that every conversion writes as it
// is: an ASCII byte but ESC, SO and SI; and, unless the output is UTF-8, an ESC with an ASCII byte
// that starts no sequence of JIS (the CSI of a coloured log), which the JIS readers pass on
// (JIS into UTF-8 stops at it). 0 where the byte may take part in a decision or be converted, or
// the byte after an ESC has not come yet.
int neutralLength(const PipedText& text, std::int64_t offset) {
    const auto plain = [](std::uint8_t byte) {
        return byte < 0x80 && byte != escapeByte && byte != shiftOut && byte != shiftIn;
    };
    const std::uint8_t byte = byteAt(text, offset);
    if (plain(byte)) return 1;
    if (byte != escapeByte || runSettings.outputCode == codeUtf8 || offset + 1 >= text.received) return 0;
    const std::uint8_t next = byteAt(text, offset + 1);
    const bool startsSequence = next == '$' || next == '(' || next == 'K' || next == 'H';
    return plain(next) && !startsSequence ? 2 : 0;
}

bool passNeutralText(PipedText& text, StreamConversion& conversion) {
    // UTF-16 writes ASCII in units, and a byte order mark comes before the text.
    if (isUtf16Code(runSettings.outputCode) || runSettings.utf8ByteOrderMark != 0) return true;
    std::int64_t end = text.passed;
    for (int length = 0; end < text.received && (length = neutralLength(text, end)) != 0;) end += length;
    return handOn(text, conversion, end, false);
}

// The code is known (or, at the end, known to stay undetermined): what was held back is
// converted from the start of the text, and all that follows as it comes.
bool decide(PipedText& text, StreamConversion& conversion, KanjiCode code) {
    conversion.file.inputCode = code;
    text.decided = true;
    startStreamConversion(conversion, text.passed == 0);
    return handOn(text, conversion, text.received, true);
}

// Detection over the blocks that arrived whole, and over the last one at the end, with the
// ranges a disk file's analysis gives them: its first chunk ends with the block that reaches the
// pool's capacity, and the file with its last block. A block still arriving decides as soon as
// what has come of it settles what the whole block will decide.
KanjiCode searchWhatArrived(PipedText& text, CodeSearch& search) {
    while (text.searched + blockSize <= text.received) {
        const std::int64_t end = text.searched + blockSize;
        const SearchRange range = end == text.pool->capacity ? SearchRange::endsHere : SearchRange::goesOn;
        const KanjiCode code = searchCode(search, blockAt(text, text.searched), blockSize, range);
        text.searched = end;
        if (code != codeUndetermined) return code;
    }
    if (!text.ended) {
        // The block still arriving, when what has come of it settles the code already.
        const auto count = static_cast<std::uint32_t>(text.received - text.searched);
        return count == 0 ? codeUndetermined : settledCode(search, blockAt(text, text.searched), count);
    }
    // The last block; after a last block that was whole, the end of the range alone.
    const auto count = static_cast<std::uint32_t>(text.received - text.searched);
    const std::uint8_t* last = count == 0 ? nullptr : blockAt(text, text.searched);
    text.searched = text.received;
    return searchCode(search, last, count, SearchRange::endsHere);
}

// UTF-16 by its mark: the file is UTF-16 where all of its first chunk goes on as UTF-16 text,
// and binary (copied) where a block of it does not. Nothing is written until that is known.
bool confirmUtf16(PipedText& text, StreamConversion& conversion, bool& pairOpen) {
    FileConversion& file = conversion.file;
    const KanjiCode code = file.inputCode;
    while (text.searched < text.received && text.searched < text.pool->capacity) {
        const std::int64_t end = std::min(text.searched + blockSize, text.received);
        if (end - text.searched < blockSize && !text.ended) break;
        const auto count = static_cast<std::uint32_t>(end - text.searched);
        if (!continuesUtf16Text(code, blockAt(text, text.searched), count, pairOpen)) {
            file.isBinary = true;
            return decide(text, conversion, code);
        }
        text.searched = end;
    }
    if (text.ended || text.searched >= text.pool->capacity) return decide(text, conversion, code);
    return true;
}

// While the code is undecided: detection looks at what arrived; plain text is written.
bool lookAtWhatArrived(PipedText& text, StreamConversion& conversion, CodeSearch& search) {
    const KanjiCode code = searchWhatArrived(text, search);
    if (code != codeUndetermined || text.ended) return decide(text, conversion, code);
    if (!passNeutralText(text, conversion)) return false;
    if (!isPoolFull(text)) return true;
    // The held text fills the pool: decided on what was read.
    const KanjiCode found = searchCode(search, nullptr, 0, SearchRange::endsHere);
    if (found != codeUndetermined) return decide(text, conversion, found);
    return handOn(text, conversion, text.received, false);
}

}  // namespace

void convertPipedInput() {
    FileScope scope;
    FileState& fileState = scope.state;
    FilesOfRun filesOfRun(fileState);
    FileConversion file(kernelSettingsOfRun(), runState.pool, filesOfRun.port());
    FilePlan& plan = file.plan;
    plan.streaming = true;
    plan.fitsInMemory = false;
    plan.outputIndex = 0;
    PipedText text;
    text.pool = &file.pool;
    text.slots = static_cast<std::uint16_t>(file.pool.blockCount - 1);

    while (!firstBlockTestsCanRun(text)) readMore(text);
    if (text.received == 0) {  // an empty input, as an empty file
        if (runSettings.dryRun) reportUnreadFile(standardInputEntry, messageEmpty);
        return;
    }
    const std::uint8_t* const firstBlock = blockAt(text, 0);
    const std::uint32_t firstCount = firstBlockCount(text);
    const bool firstBlockWhole = firstCount == blockSize || text.ended;
    const RunSettings& settings = runSettings;
    // UTF-16 by its byte order mark, before the binary test that its zero bytes would fail.
    bool utf16ByMark = false;
    bool utf16PairOpen = false;
    if (settings.inputCodeForced && isUtf16Code(file.inputCode)) {
        file.inputCode = forcedUtf16Order(firstBlock, firstCount);
    } else if (!settings.inputCodeForced) {
        file.inputCode = detectUtf16Text(firstBlock, firstCount, utf16PairOpen);
        utf16ByMark = isUtf16Code(file.inputCode);
    }
    if (!settings.inputCodeForced && !utf16ByMark) file.isBinary = detectBinary(firstBlock, firstCount) != 0;
    // A CR that ends the first block decides nothing unless the input ends there.
    const bool continued = text.ended ? firstCount == blockSize : true;
    fileState.firstNewline = static_cast<std::uint8_t>(firstNewlineIn(file, firstBlock, firstCount, continued));
    fileState.newlineConversion = chooseNewlineConversion(fileState, file);
    // Where the conversion looks for the input's byte order mark.
    plan.inputIndex = 1;
    plan.firstBlockSize = static_cast<std::uint16_t>(firstCount);
    // The dry run's newline field: the first newline of the whole first block.
    int firstNewline = firstBlockWhole ? firstNewlineOf(file, firstBlock, firstCount) : -1;

    file.port.openOutput(file);
    StreamConversion conversion(file);
    conversion.dropsCtrlZ = runSettings.removeCtrlZ != 0;
    CodeSearch search{file.detection, file.settings.detection};
    bool going = true;
    if (utf16ByMark) {
        text.searched = firstCount;  // the UTF-16 test has read the first block
    } else if (file.isBinary || file.inputCode != codeUndetermined) {
        going = decide(text, conversion, file.inputCode);
    }
    while (going) {
        if (text.decided) {
            going = handOn(text, conversion, text.received, true);
        } else if (utf16ByMark) {
            going = confirmUtf16(text, conversion, utf16PairOpen);
        } else {
            going = lookAtWhatArrived(text, conversion, search);
        }
        if (firstNewline < 0 && (text.received >= blockSize || text.ended)) {
            firstNewline = firstNewlineOf(file, firstBlock, firstBlockCount(text));
        }
        if (!going || text.ended) break;
        readMore(text);
    }
    if (going) finishStream(conversion);
    if (runSettings.dryRun) reportAnalysedFile(file, standardInputEntry, dryRunConverts, firstNewline);
}

}  // namespace xel
