// The files of one conversion. The input is opened read-only and locked for its whole
// conversion (shared when it is only read, exclusive when it is rewritten); the output is
// standard output, a temporary file of its own beside the input (which then replaces it in one
// rename), or the input itself, rewritten in place only once its whole converted text is ready
// and room for it is reserved, so a full disk never leaves it half-written. Where the file system
// cannot promise that room, the file goes through the temporary file after all. Every step works
// in the directory that was opened when the file was found.
#include "files/input_output.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "convert/file_conversion.h"
#include "detect/utf16_text.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/converted_files.h"
#include "files/current_file.h"
#include "files/host_files.h"
#include "platform/error_codes.h"
#include "platform/file_services.h"
#include "report/messages.h"
#include "report/run_end.h"
#include "report/safe_points.h"

namespace xel {

namespace {

constexpr Handle noHandle = -1;

// A file operation that failed ends the run with its code.
void check(DosError error) {
    if (error == noError) return;
    if (error == errorInterrupted) checkInterrupt();
    failWith(error);
}

bool isStandardInputMode() { return currentFile.currentLocation.directory == nullptr; }

void openTemporaryOutput() {
    Handle handle = noHandle;
    check(createTemporaryFile(currentFile.currentLocation.directory, currentFile.temporaryFileName, handle));
    currentFile.temporaryFile = handle;
    currentFile.outputFile = handle;
    currentFile.outputKind = OutputKind::temporaryFile;
}

// A lookup of the entry that failed: gone, a dangling link or a loop is what another user may
// have made of it since it was listed, and only that file is left; any other failure ends the run.
bool isGone(DosError error, InputOpened& verdict) {
    if (error == errorFileNotFound || error == errorPathNotFound) {
        verdict = error == errorFileNotFound ? InputOpened::notFound : InputOpened::pathNotFound;
        return true;
    }
    check(error);
    return false;
}

// The first block of the input and the number of blocks it takes, as planFile laid it out.
std::uint16_t firstInputBlock(const FileConversion& file) { return file.pool.twoBlockMode ? 1 : 2; }

// A rewrite in place keeps the whole original until the cut is done, so that a failed write or
// cut can write it back. A file converted in memory lies in the blocks from firstInputBlock on,
// one for each of its blocks; the output fills blocks 0, 1, 2, ... and has overwritten the first
// of them where it reached them. Those are read again from the file, before the first write,
// into a copy of their own: at most the pool's capacity, taken before the file is opened for the
// rewrite, so that a file that fits in memory is rewritten in place whatever its size.
struct OriginalInPool {
    std::uint16_t blocks = 0;       // the original's blocks
    std::uint16_t overwritten = 0;  // the first of them, taken by the output
};

OriginalInPool originalInPool(const FileConversion& file) {
    OriginalInPool original;
    const std::int64_t size = currentFile.inputIdentity.size;
    original.blocks = static_cast<std::uint16_t>((size + blockSize - 1) / blockSize);
    const std::uint16_t first = firstInputBlock(file);
    const std::uint16_t lastOutput = outputBlocksLeft(file).lastIndex;
    if (lastOutput >= first) {
        original.overwritten = static_cast<std::uint16_t>(std::min(lastOutput - first + 1, int{original.blocks}));
    }
    return original;
}

// Room for the copy of the overwritten blocks; false where memory has none, and the file then
// goes through the temporary file.
bool roomForTheOriginal(const FileConversion& file) {
    const std::size_t bytes = std::size_t{originalInPool(file).overwritten} * blockSize;
    try {
        currentFile.savedOriginal.resize(bytes);
    } catch (const std::bad_alloc&) {
        currentFile.savedOriginal = {};
        return false;
    }
    return true;
}

// The bytes of the original's block index.
std::uint32_t originalBlockBytes(std::uint16_t index) {
    const std::int64_t left = currentFile.inputIdentity.size - std::int64_t{index} * blockSize;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(left, blockSize));
}

// Reads the original's overwritten blocks again from output, which is open for the rewrite and
// not yet written, into their places in the pool; leaves it at its start. False when the file
// has been cut short since it was checked: it has changed.
bool saveOverwrittenOriginal(const FileConversion& file, Handle output) {
    const OriginalInPool original = originalInPool(file);
    if (original.overwritten == 0) return true;
    std::int64_t position = 0;
    check(seekHandle(output, 0, 0, position));
    for (std::uint16_t i = 0; i < original.overwritten; ++i) {
        std::uint8_t* copy = currentFile.savedOriginal.data() + std::size_t{i} * blockSize;
        const std::uint32_t count = originalBlockBytes(i);
        for (std::uint32_t total = 0; total < count;) {
            std::uint32_t moved = 0;
            check(readHandle(output, copy + total, count - total, moved));
            if (moved == 0) return false;
            total += moved;
        }
    }
    check(seekHandle(output, 0, 0, position));
    return true;
}

}  // namespace

void releaseInput() {
    if (currentFile.readInput == noHandle) return;
    const Handle handle = currentFile.readInput;
    currentFile.readInput = noHandle;
    check(closeHandle(handle));
}

InputOpened openInput(FileConversion& file) {
    releaseInput();  // of a file that was left alone
    if (isStandardInputMode()) {
        currentFile.inputFile = standardInput;
        return InputOpened::opened;
    }
    // What is not a regular file is never opened: its kind comes from the last lookup of the walk
    // along the links, the one look at the entry before the first open.
    bool isRegular = false;
    InputOpened gone = InputOpened::notFound;
    if (isGone(resolveLinks(currentFile.currentLocation, isRegular), gone)) return gone;
    if (!isRegular) return InputOpened::notAFile;
    // Named through a link, another run's temporary file is no input either.
    if (isTemporaryName(currentFile.currentLocation.name)) return InputOpened::notAFile;

    // A run that rewrites the file holds it alone; one that only reads it shares it with other
    // readers, and is refused only while a rewrite holds it. Another run may have put its
    // conversion in the file's place between the open and the lock: then the file now at the
    // name is the one to convert (or to find converted already). Each fact is asked once: what
    // the open file is comes from one fstat once it is locked, which also tells that it is a
    // regular file and so a disk file.
    const LockKind lock = runSettings.outputToStdout ? LockKind::shared : LockKind::exclusive;
    constexpr int mostTries = 5;
    Handle handle = noHandle;
    for (int tries = 1;; ++tries) {
        if (isGone(openForReading(currentFile.currentLocation, handle, isRegular, tries == 1), gone)) return gone;
        if (!isRegular) return InputOpened::notAFile;
        bool inUse = false;
        if (runSettings.dryRun) {
            // A dry run takes no lock, so it never makes a real run skip the file: it tells the
            // refusal from the locks others hold now.
            inUse = wouldBeRefused(handle, lock);
        } else {
            check(lockForConversion(handle, lock, inUse));
        }
        if (!inUse) {
            check(identifyHandle(handle, currentFile.inputIdentity));
            if (!currentFile.inputIdentity.isRegular) {
                check(closeHandle(handle));
                return InputOpened::notAFile;
            }
            if (holdsFile(currentFile.currentLocation, currentFile.inputIdentity)) break;
        }
        check(closeHandle(handle));
        if (inUse || tries == mostTries) return InputOpened::inUse;
    }
    currentFile.inputFile = handle;
    // The size the directory listing saw may be stale (a link to a file converted just before,
    // a file changed since); what is read is the open file, up to the size it has now. A file
    // that grows after this is caught by the check before it is written.
    file.plan.sizeLeft = currentFile.inputIdentity.size;
    if (runSettings.preserveTimestamp) currentFile.savedTimestamp.modified = currentFile.inputIdentity.modified;
    return InputOpened::opened;
}

const FileIdentity& inputFileIdentity() { return currentFile.inputIdentity; }

void HostFiles::readBlock(FileConversion& file, std::uint16_t index, std::uint32_t count) {
    std::uint8_t* block = file.pool.blocks[index];
    std::uint32_t total = 0;
    while (total < count) {
        std::uint32_t moved = 0;
        check(readHandle(currentFile.inputFile, block + total, count - total, moved));
        if (moved == 0) failWith(errorShortRead);
        total += moved;
    }
    if (file.settings.nulMeansBinary && holdsNul(file.inputCode, block, count)) file.nulByteRead = true;
}

std::uint8_t HostFiles::readInputInto(std::uint8_t* buffer, std::uint32_t count) {
    std::uint32_t total = 0;
    while (total < count) {
        std::uint32_t moved = 0;
        const std::uint32_t asked = std::min<std::uint32_t>(count - total, 1u << 20);
        if (const DosError error = readHandle(currentFile.inputFile, buffer + total, asked, moved); error != noError)
            return error;
        if (moved == 0) return errorShortRead;
        total += moved;
    }
    return noError;
}

void HostFiles::failAtRead(std::uint8_t error) {
    check(error);
    failWith(errorInternal);
}

void rewindInput() {
    std::int64_t position = 0;
    check(seekHandle(currentFile.inputFile, 0, 0, position));
}

void closeInput() {
    if (currentFile.inputFile == noHandle) return;
    const Handle handle = currentFile.inputFile;
    currentFile.inputFile = noHandle;
    if (handle != standardInput) currentFile.readInput = handle;  // no more reads; closed with its file
}

void HostFiles::closeInput() { xel::closeInput(); }

void HostFiles::openOutput(FileConversion& file) { xel::openOutput(file, nullptr); }

namespace {

// Whether the output goes through the temporary file: a file that streams, or whose length is not
// known, and one asked to (/T). A mount of its own cannot be replaced by a rename, so there the
// whole converted text in memory is written in place all the same.
bool goesThroughTemporaryFile(const FileConversion& file, ConvertedLength convertedLength) {
    if (file.plan.streaming || convertedLength == nullptr) return true;
    return runSettings.useTempFile && !currentFile.ownMount;
}

// A file left as it is, with the reason of its Skipped line.
bool leaveFile(std::uint8_t reason) {
    currentFile.leftBecause = reason;
    return false;
}

// The output of a dry run: what the real run would open is only checked.
bool openSink(const FileConversion& file, ConvertedLength convertedLength) {
    currentFile.outputFile = noHandle;
    if (runSettings.outputToStdout) {
        currentFile.outputKind = OutputKind::sinkForStandardOutput;
        return true;
    }
    bool throughTemporaryFile = goesThroughTemporaryFile(file, convertedLength);
    if (!throughTemporaryFile) {
        check(predictRewrite(currentFile.readInput, convertedLength(file), throughTemporaryFile));
        if (throughTemporaryFile && currentFile.ownMount) return leaveFile(messageAccessDenied);
    }
    if (throughTemporaryFile) {
        check(mayCreateIn(currentFile.currentLocation.directory));
        const Handle input = currentFile.readInput != noHandle ? currentFile.readInput : currentFile.inputFile;
        check(mayTakeGroupOf(input, currentFile.currentLocation.directory));
        currentFile.outputKind = OutputKind::sinkForTemporaryFile;
        currentFile.sinkBytes = 0;
        return true;
    }
    currentFile.outputKind = OutputKind::sinkInPlace;
    recordConverted(currentFile.inputIdentity);
    return true;
}

}  // namespace

void countSinkWrite(std::int64_t length) {
    if (currentFile.outputKind != OutputKind::sinkForTemporaryFile) return;
    currentFile.sinkBytes += length;
    // The real run's write past the file-size limit comes up short: "Disk full.".
    if (isBeyondFileSizeLimit(currentFile.sinkBytes)) failWith(errorDiskFull);
}

bool isWritingToSink() {
    return currentFile.outputKind == OutputKind::sinkForStandardOutput ||
           currentFile.outputKind == OutputKind::sinkForTemporaryFile ||
           currentFile.outputKind == OutputKind::sinkInPlace;
}

bool openOutput(FileConversion& file, ConvertedLength convertedLength) {
    if (currentFile.temporaryFile != noHandle) discardTemporaryFile();  // of a file that never finished
    if (runSettings.dryRun) return openSink(file, convertedLength);
    if (runSettings.outputToStdout) {
        currentFile.outputFile = standardOutput;
        currentFile.outputKind = OutputKind::ontoStandardOutput;
        return true;
    }
    // The copy of what the rewrite overwrites is taken last: nothing is allocated for a file that
    // goes through the temporary file anyway.
    if (goesThroughTemporaryFile(file, convertedLength) || !roomForTheOriginal(file)) {
        openTemporaryOutput();
        return true;
    }
    // The whole converted text is in memory: reserve exactly its length before anything of the
    // original is overwritten.
    Handle handle = noHandle;
    Rewrite outcome = Rewrite::ready;
    check(
        openForRewrite(currentFile.currentLocation, currentFile.inputIdentity, convertedLength(file), handle, outcome));
    if (outcome == Rewrite::changed) return leaveFile(messageFileChanged);
    if (outcome == Rewrite::cannotPromise) {
        // Without the room promised a full disk could leave a rewrite half done.
        if (currentFile.ownMount) return leaveFile(messageAccessDenied);
        openTemporaryOutput();
        return true;
    }
    if (!saveOverwrittenOriginal(file, handle)) {
        check(closeHandle(handle));
        return false;
    }
    currentFile.outputFile = handle;
    currentFile.outputKind = OutputKind::inPlace;
    currentFile.originalInBlocks = true;
    // Noted before the first write: nothing may be allocated between it and the cut.
    recordConverted(currentFile.inputIdentity);
    return true;
}

bool isRewritingInPlace() { return currentFile.outputKind == OutputKind::inPlace; }

void restoreAfterFailedRewrite(const FileConversion& file) {
    if (currentFile.outputKind != OutputKind::inPlace || !currentFile.originalInBlocks) return;
    std::int64_t position = 0;
    if (seekHandle(currentFile.outputFile, 0, 0, position) != noError) return;
    const OriginalInPool original = originalInPool(file);
    for (std::uint16_t i = 0; i < original.blocks; ++i) {
        const std::uint8_t* block = i < original.overwritten
                                        ? currentFile.savedOriginal.data() + std::size_t{i} * blockSize
                                        : file.pool.blocks[firstInputBlock(file) + i];
        const std::uint32_t count = originalBlockBytes(i);
        std::uint32_t written = 0;
        while (written < count) {
            std::uint32_t moved = 0;
            bool readerGone = false;
            if (writeHandle(currentFile.outputFile, block + written, count - written, moved, readerGone) != noError ||
                moved == 0) {
                return;
            }
            written += moved;
        }
    }
    if (truncateAtPosition(currentFile.outputFile) != noError) return;
    if (runSettings.preserveTimestamp) writeTimestamp(currentFile.outputFile, currentFile.savedTimestamp);
}

void closeOutput() {
    const OutputKind kind = currentFile.outputKind;
    if (kind == OutputKind::none || kind == OutputKind::sinkForTemporaryFile) return;
    if (kind == OutputKind::sinkInPlace || kind == OutputKind::sinkForStandardOutput) {
        currentFile.outputKind = OutputKind::none;
        releaseInput();
        return;
    }
    if (kind == OutputKind::ontoStandardOutput) {  // never closed
        currentFile.outputKind = OutputKind::none;
        releaseInput();
        return;
    }
    // A text at least as long as the original has made the file end where it ends: only a
    // shorter one leaves old bytes after it to cut.
    if (kind == OutputKind::inPlace) check(truncateAtPosition(currentFile.outputFile, currentFile.inputIdentity.size));
    currentFile.outputKind = OutputKind::none;
    if (runSettings.preserveTimestamp) check(writeTimestamp(currentFile.outputFile, currentFile.savedTimestamp));
    const Handle handle = currentFile.outputFile;
    currentFile.outputFile = noHandle;
    // The temporary file stays open until it has replaced the input.
    if (kind == OutputKind::temporaryFile) return;
    check(closeHandle(handle));
    releaseInput();
}

bool replaceInput() {
    if (currentFile.outputKind == OutputKind::sinkForTemporaryFile) {
        // The name the temporary file would have replaced now holds the converted text.
        currentFile.outputKind = OutputKind::none;
        if (currentFile.ownMount) {
            releaseInput();
            return leaveFile(messageAccessDenied);
        }
        recordConvertedName(currentFile.currentLocation);
        releaseInput();
        return true;
    }
    if (currentFile.temporaryFile == noHandle) return true;  // rewritten in place, or to standard output
    bool changed = false;
    check(prepareReplacement(currentFile.temporaryFile, currentFile.readInput, currentFile.currentLocation,
                             currentFile.inputIdentity, changed));
    if (changed) {
        discardTemporaryFile();
        releaseInput();
        return leaveFile(messageFileChanged);
    }
    const DosError replaced = replaceFile(currentFile.currentLocation.directory, currentFile.temporaryFileName,
                                          currentFile.currentLocation.name, currentFile.temporaryFile);
    // A mount on the input's name (mounted since it was looked at, or on a kernel that does not
    // tell): the text did not fit in memory, or it would have been written in place.
    if (replaced == errorNotReplaceable) {
        discardTemporaryFile();
        releaseInput();
        return leaveFile(messageAccessDenied);
    }
    check(replaced);
    recordConverted(currentFile.temporaryFile);  // the file that now holds the input's name
    const Handle handle = currentFile.temporaryFile;
    currentFile.temporaryFile = noHandle;
    check(closeHandle(handle));
    releaseInput();
    return true;
}

void discardTemporaryFile() {
    if (isWritingToSink()) currentFile.outputKind = OutputKind::none;
    if (currentFile.temporaryFile == noHandle) return;
    if (currentFile.outputKind == OutputKind::temporaryFile) {
        currentFile.outputKind = OutputKind::none;
        currentFile.outputFile = noHandle;
    }
    const Handle handle = currentFile.temporaryFile;
    currentFile.temporaryFile = noHandle;
    removeTemporaryFile(handle, currentFile.currentLocation.directory, currentFile.temporaryFileName);
}

}  // namespace xel
