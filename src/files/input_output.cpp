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
#include "detect/binary_by_nul.h"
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

bool isStandardInputMode(FileState& fileState) { return fileState.currentLocation.directory == nullptr; }

void openTemporaryOutput(FileState& fileState) {
    Handle handle = noHandle;
    check(createTemporaryFile(fileState.currentLocation.directory, fileState.temporaryFileName, handle));
    fileState.temporaryFile = handle;
    fileState.outputFile = handle;
    fileState.outputKind = OutputKind::temporaryFile;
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

OriginalInPool originalInPool(FileState& fileState, const FileConversion& file) {
    OriginalInPool original;
    const std::int64_t size = fileState.inputIdentity.size;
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
bool roomForTheOriginal(FileState& fileState, const FileConversion& file) {
    const std::size_t bytes = std::size_t{originalInPool(fileState, file).overwritten} * blockSize;
    try {
        fileState.savedOriginal.resize(bytes);
    } catch (const std::bad_alloc&) {
        fileState.savedOriginal = {};
        return false;
    }
    return true;
}

// The bytes of the original's block index.
std::uint32_t originalBlockBytes(FileState& fileState, std::uint16_t index) {
    const std::int64_t left = fileState.inputIdentity.size - std::int64_t{index} * blockSize;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(left, blockSize));
}

// Reads the original's overwritten blocks again from output, which is open for the rewrite and
// not yet written, into their places in the pool; leaves it at its start. False when the file
// has been cut short since it was checked: it has changed.
bool saveOverwrittenOriginal(FileState& fileState, const FileConversion& file, Handle output) {
    const OriginalInPool original = originalInPool(fileState, file);
    if (original.overwritten == 0) return true;
    std::int64_t position = 0;
    check(seekHandle(output, 0, 0, position));
    for (std::uint16_t i = 0; i < original.overwritten; ++i) {
        std::uint8_t* copy = fileState.savedOriginal.data() + std::size_t{i} * blockSize;
        const std::uint32_t count = originalBlockBytes(fileState, i);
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

void releaseInput(FileState& fileState) {
    if (fileState.readInput == noHandle) return;
    const Handle handle = fileState.readInput;
    fileState.readInput = noHandle;
    check(closeHandle(handle));
}

InputOpened openInput(FileState& fileState, FileConversion& file) {
    releaseInput(fileState);  // of a file that was left alone
    if (isStandardInputMode(fileState)) {
        fileState.inputFile = standardInput;
        return InputOpened::opened;
    }
    // What is not a regular file is never opened: its kind comes from the last lookup of the walk
    // along the links, the one look at the entry before the first open.
    bool isRegular = false;
    InputOpened gone = InputOpened::notFound;
    if (isGone(resolveLinks(fileState.currentLocation, isRegular), gone)) return gone;
    if (!isRegular) return InputOpened::notAFile;
    // Named through a link, another run's temporary file is no input either.
    if (isTemporaryName(fileState.currentLocation.name)) return InputOpened::notAFile;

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
        if (isGone(openForReading(fileState.currentLocation, handle, isRegular, tries == 1), gone)) return gone;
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
            check(identifyHandle(handle, fileState.inputIdentity));
            if (!fileState.inputIdentity.isRegular) {
                check(closeHandle(handle));
                return InputOpened::notAFile;
            }
            if (holdsFile(fileState.currentLocation, fileState.inputIdentity)) break;
        }
        check(closeHandle(handle));
        if (inUse || tries == mostTries) return InputOpened::inUse;
    }
    fileState.inputFile = handle;
    // The size the directory listing saw may be stale (a link to a file converted just before,
    // a file changed since); what is read is the open file, up to the size it has now. A file
    // that grows after this is caught by the check before it is written.
    file.plan.sizeLeft = fileState.inputIdentity.size;
    if (runSettings.preserveTimestamp) fileState.savedTimestamp.modified = fileState.inputIdentity.modified;
    return InputOpened::opened;
}

const FileIdentity& inputFileIdentity(FileState& fileState) { return fileState.inputIdentity; }

FilesOfRun::FilesOfRun(FileState& state) : host(state), dryRun(state) {}

FilePort& FilesOfRun::port() {
    if (runSettings.dryRun) return dryRun;
    return host;
}

void HostFiles::readBlock(FileConversion& file, std::uint16_t index, std::uint32_t count) {
    std::uint8_t* block = file.pool.blocks[index];
    std::uint32_t total = 0;
    while (total < count) {
        std::uint32_t moved = 0;
        check(readHandle(fileState.inputFile, block + total, count - total, moved));
        if (moved == 0) failWith(errorShortRead);
        total += moved;
    }
    if (readMakesBinary(file.settings.nulMeansBinary, file.inputCode, block, count)) file.nulByteRead = true;
}

std::uint8_t HostFiles::readInputInto(std::uint8_t* buffer, std::uint32_t count) {
    std::uint32_t total = 0;
    while (total < count) {
        std::uint32_t moved = 0;
        const std::uint32_t asked = std::min<std::uint32_t>(count - total, 1u << 20);
        if (const DosError error = readHandle(fileState.inputFile, buffer + total, asked, moved); error != noError)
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

void rewindInput(FileState& fileState) {
    std::int64_t position = 0;
    check(seekHandle(fileState.inputFile, 0, 0, position));
}

void closeInput(FileState& fileState) {
    if (fileState.inputFile == noHandle) return;
    const Handle handle = fileState.inputFile;
    fileState.inputFile = noHandle;
    if (handle != standardInput) fileState.readInput = handle;  // no more reads; closed with its file
}

void HostFiles::closeInput() { xel::closeInput(fileState); }

void HostFiles::openOutput(FileConversion& file) { xel::openOutput(fileState, file, nullptr); }

namespace {

// Whether the output goes through the temporary file: a file that streams, or whose length is not
// known, and one asked to (/T). A mount of its own cannot be replaced by a rename, so there the
// whole converted text in memory is written in place all the same.
bool goesThroughTemporaryFile(FileState& fileState, const FileConversion& file, ConvertedLength convertedLength) {
    if (file.plan.streaming || convertedLength == nullptr) return true;
    return runSettings.useTempFile && !fileState.ownMount;
}

// A file left as it is, with the reason of its Skipped line.
bool leaveFile(FileState& fileState, std::uint8_t reason) {
    fileState.leftBecause = reason;
    return false;
}

// The output of a dry run: what the real run would open is only checked.
bool openSink(FileState& fileState, const FileConversion& file, ConvertedLength convertedLength) {
    fileState.outputFile = noHandle;
    if (runSettings.outputToStdout) {
        fileState.outputKind = OutputKind::sinkForStandardOutput;
        return true;
    }
    bool throughTemporaryFile = goesThroughTemporaryFile(fileState, file, convertedLength);
    if (!throughTemporaryFile) {
        check(predictRewrite(fileState.readInput, convertedLength(fileState, file), throughTemporaryFile));
        if (throughTemporaryFile && fileState.ownMount) return leaveFile(fileState, messageAccessDenied);
    }
    if (throughTemporaryFile) {
        check(mayCreateIn(fileState.currentLocation.directory));
        const Handle input = fileState.readInput != noHandle ? fileState.readInput : fileState.inputFile;
        check(mayTakeGroupOf(input, fileState.currentLocation.directory));
        fileState.outputKind = OutputKind::sinkForTemporaryFile;
        fileState.sinkBytes = 0;
        return true;
    }
    fileState.outputKind = OutputKind::sinkInPlace;
    recordConverted(fileState.inputIdentity);
    return true;
}

}  // namespace

void countSinkWrite(FileState& fileState, std::int64_t length) {
    if (fileState.outputKind != OutputKind::sinkForTemporaryFile) return;
    fileState.sinkBytes += length;
    // The real run's write past the file-size limit comes up short: "Disk full.".
    if (isBeyondFileSizeLimit(fileState.sinkBytes)) failWith(errorDiskFull);
}

bool isWritingToSink(FileState& fileState) {
    return fileState.outputKind == OutputKind::sinkForStandardOutput ||
           fileState.outputKind == OutputKind::sinkForTemporaryFile || fileState.outputKind == OutputKind::sinkInPlace;
}

bool openOutput(FileState& fileState, FileConversion& file, ConvertedLength convertedLength) {
    if (fileState.temporaryFile != noHandle) discardTemporaryFile(fileState);  // of a file that never finished
    if (runSettings.dryRun) return openSink(fileState, file, convertedLength);
    if (runSettings.outputToStdout) {
        fileState.outputFile = standardOutput;
        fileState.outputKind = OutputKind::ontoStandardOutput;
        return true;
    }
    // The copy of what the rewrite overwrites is taken last: nothing is allocated for a file that
    // goes through the temporary file anyway.
    if (goesThroughTemporaryFile(fileState, file, convertedLength) || !roomForTheOriginal(fileState, file)) {
        openTemporaryOutput(fileState);
        return true;
    }
    // The whole converted text is in memory: reserve exactly its length before anything of the
    // original is overwritten.
    Handle handle = noHandle;
    Rewrite outcome = Rewrite::ready;
    check(openForRewrite(fileState.currentLocation, fileState.inputIdentity, convertedLength(fileState, file), handle,
                         outcome));
    if (outcome == Rewrite::changed) return leaveFile(fileState, messageFileChanged);
    if (outcome == Rewrite::cannotPromise) {
        // Without the room promised a full disk could leave a rewrite half done.
        if (fileState.ownMount) return leaveFile(fileState, messageAccessDenied);
        openTemporaryOutput(fileState);
        return true;
    }
    if (!saveOverwrittenOriginal(fileState, file, handle)) {
        check(closeHandle(handle));
        return false;
    }
    fileState.outputFile = handle;
    fileState.outputKind = OutputKind::inPlace;
    fileState.originalInBlocks = true;
    // Noted before the first write: nothing may be allocated between it and the cut.
    recordConverted(fileState.inputIdentity);
    return true;
}

bool isRewritingInPlace(FileState& fileState) { return fileState.outputKind == OutputKind::inPlace; }

void restoreAfterFailedRewrite(FileState& fileState, const FileConversion& file) {
    if (fileState.outputKind != OutputKind::inPlace || !fileState.originalInBlocks) return;
    std::int64_t position = 0;
    if (seekHandle(fileState.outputFile, 0, 0, position) != noError) return;
    const OriginalInPool original = originalInPool(fileState, file);
    for (std::uint16_t i = 0; i < original.blocks; ++i) {
        const std::uint8_t* block = i < original.overwritten
                                        ? fileState.savedOriginal.data() + std::size_t{i} * blockSize
                                        : file.pool.blocks[firstInputBlock(file) + i];
        const std::uint32_t count = originalBlockBytes(fileState, i);
        std::uint32_t written = 0;
        while (written < count) {
            std::uint32_t moved = 0;
            bool readerGone = false;
            if (writeHandle(fileState.outputFile, block + written, count - written, moved, readerGone) != noError ||
                moved == 0) {
                return;
            }
            written += moved;
        }
    }
    if (truncateAtPosition(fileState.outputFile) != noError) return;
    if (runSettings.preserveTimestamp) writeTimestamp(fileState.outputFile, fileState.savedTimestamp);
}

void closeOutput(FileState& fileState) {
    const OutputKind kind = fileState.outputKind;
    if (kind == OutputKind::none || kind == OutputKind::sinkForTemporaryFile) return;
    if (kind == OutputKind::sinkInPlace || kind == OutputKind::sinkForStandardOutput) {
        fileState.outputKind = OutputKind::none;
        releaseInput(fileState);
        return;
    }
    if (kind == OutputKind::ontoStandardOutput) {  // never closed
        fileState.outputKind = OutputKind::none;
        releaseInput(fileState);
        return;
    }
    // A text at least as long as the original has made the file end where it ends: only a
    // shorter one leaves old bytes after it to cut.
    if (kind == OutputKind::inPlace) check(truncateAtPosition(fileState.outputFile, fileState.inputIdentity.size));
    fileState.outputKind = OutputKind::none;
    if (runSettings.preserveTimestamp) check(writeTimestamp(fileState.outputFile, fileState.savedTimestamp));
    const Handle handle = fileState.outputFile;
    fileState.outputFile = noHandle;
    // The temporary file stays open until it has replaced the input.
    if (kind == OutputKind::temporaryFile) return;
    check(closeHandle(handle));
    releaseInput(fileState);
}

bool replaceInput(FileState& fileState) {
    if (fileState.outputKind == OutputKind::sinkForTemporaryFile) {
        // The name the temporary file would have replaced now holds the converted text.
        fileState.outputKind = OutputKind::none;
        if (fileState.ownMount) {
            releaseInput(fileState);
            return leaveFile(fileState, messageAccessDenied);
        }
        recordConvertedName(fileState.currentLocation);
        releaseInput(fileState);
        return true;
    }
    if (fileState.temporaryFile == noHandle) return true;  // rewritten in place, or to standard output
    bool changed = false;
    check(prepareReplacement(fileState.temporaryFile, fileState.readInput, fileState.currentLocation,
                             fileState.inputIdentity, changed));
    if (changed) {
        discardTemporaryFile(fileState);
        releaseInput(fileState);
        return leaveFile(fileState, messageFileChanged);
    }
    const DosError replaced = replaceFile(fileState.currentLocation.directory, fileState.temporaryFileName,
                                          fileState.currentLocation.name, fileState.temporaryFile);
    // A mount on the input's name (mounted since it was looked at, or on a kernel that does not
    // tell): the text did not fit in memory, or it would have been written in place.
    if (replaced == errorNotReplaceable) {
        discardTemporaryFile(fileState);
        releaseInput(fileState);
        return leaveFile(fileState, messageAccessDenied);
    }
    check(replaced);
    recordConverted(fileState.temporaryFile);  // the file that now holds the input's name
    const Handle handle = fileState.temporaryFile;
    fileState.temporaryFile = noHandle;
    check(closeHandle(handle));
    releaseInput(fileState);
    return true;
}

void discardTemporaryFile(FileState& fileState) {
    if (isWritingToSink(fileState)) fileState.outputKind = OutputKind::none;
    if (fileState.temporaryFile == noHandle) return;
    if (fileState.outputKind == OutputKind::temporaryFile) {
        fileState.outputKind = OutputKind::none;
        fileState.outputFile = noHandle;
    }
    const Handle handle = fileState.temporaryFile;
    fileState.temporaryFile = noHandle;
    removeTemporaryFile(handle, fileState.currentLocation.directory, fileState.temporaryFileName);
}

}  // namespace xel
