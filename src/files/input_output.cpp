// The files of one conversion. The input is opened read-only; the output is standard output, the
// temporary file "XEL.$$$" beside the input (which then replaces it in one rename), or the input
// itself, rewritten in place only once its whole converted text is ready and room for it is
// reserved, so a full disk never leaves it half-written. Where the file system cannot promise
// that room, the file goes through the temporary file after all. The temporary file stays open,
// and so locked against other XEL processes in the directory, until it has replaced the input.
#include "files/input_output.h"

#include <cstring>
#include <string_view>

#include "driver/handle_probes.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/current_file.h"
#include "platform/error_codes.h"
#include "platform/file_services.h"
#include "report/run_end.h"
#include "report/safe_points.h"

namespace xel {

Handle outputFile = -1;
bool nulByteRead = false;

namespace {

constexpr Handle noHandle = -1;

enum class OutputKind { none, standardOutput, temporaryFile, inPlace };

Handle inputFile = noHandle;
// Once read, the input stays open here until its file is done: while it is open its inode cannot
// pass to another file, so device and inode tell for sure whether a name still holds the file
// that was read. The temporary file takes its attributes from it.
Handle readInput = noHandle;
FileIdentity inputIdentity;
FileTimestamp savedTimestamp;
OutputKind outputKind = OutputKind::none;
// The temporary file of the current file, from its creation until it has replaced the input.
Handle temporaryFile = noHandle;

// A file operation that failed ends the run with its code. A wait that an interrupt cut short
// (for another process's temporary file) is a safe point instead.
void check(DosError error) {
    if (error == noError) return;
    if (error == errorInterrupted) checkInterrupt();
    failWith(error);
}

bool isStandardInputMode() { return currentHostPath.empty(); }

void releaseInput() {
    if (readInput == noHandle) return;
    const Handle handle = readInput;
    readInput = noHandle;
    check(closeHandle(handle));
}

// The temporary file lives beside the file really converted (a link's target, not the link).
void placeTemporaryFile() {
    const std::size_t slash = currentHostPath.rfind('/');
    if (slash == std::string::npos) {
        tempHostPath.assign(temporaryName);
    } else {
        tempHostPath.assign(currentHostPath, 0, slash + 1);
        tempHostPath.append(temporaryName);
    }
}

// A file that itself carries the temporary name cannot go through the temporary file: creating
// that would truncate the very file being converted.
bool inputIsTemporaryFile() {
    const std::size_t slash = currentHostPath.rfind('/');
    const std::string_view name = slash == std::string::npos
                                      ? std::string_view(currentHostPath)
                                      : std::string_view(currentHostPath).substr(slash + 1);
    return name == temporaryName;
}

}  // namespace

bool openInput() {
    releaseInput();  // of a file that was left alone
    if (isStandardInputMode()) {
        inputFile = standardInput;
        return true;
    }
    check(resolveLinks(currentHostPath));
    placeTemporaryFile();

    Handle handle = noHandle;
    check(openForReading(currentHostPath, handle));
    inputFile = handle;
    check(identifyHandle(handle, inputIdentity));
    if (!isDiskFile(handle) || !inputIdentity.isRegular) {
        closeInput();
        releaseInput();
        return false;
    }
    // The size the directory listing saw may be stale (a link to a file converted just before,
    // a file changed since); what is read is the open file.
    filePlan.sizeLeft = inputIdentity.size;
    if (runSettings.preserveTimestamp) check(readTimestamp(inputFile, savedTimestamp));
    return true;
}

const FileIdentity& inputFileIdentity() { return inputIdentity; }

void readBlock(std::uint16_t index, std::uint32_t count) {
    std::uint8_t* block = blockPool.blocks[index];
    std::uint32_t total = 0;
    while (total < count) {
        std::uint32_t moved = 0;
        check(readHandle(inputFile, block + total, count - total, moved));
        if (moved == 0) failWith(errorShortRead);
        total += moved;
    }
    // Only where a NUL makes the file binary: with output to standard output a file is always
    // written, and a forced code converts whatever the file holds.
    const bool nulMeansBinary = !runSettings.outputToStdout && !runSettings.inputCodeForced;
    if (nulMeansBinary && std::memchr(block, 0, count) != nullptr) nulByteRead = true;
}

void rewindInput() {
    std::int64_t position = 0;
    check(seekHandle(inputFile, 0, 0, position));
}

void closeInput() {
    if (inputFile == noHandle) return;
    const Handle handle = inputFile;
    inputFile = noHandle;
    if (handle != standardInput) readInput = handle;  // no more reads; closed with its file
}

namespace {

void openTemporaryOutput() {
    if (inputIsTemporaryFile()) failWith(errorAccessDenied);
    Handle handle = noHandle;
    check(createTemporaryFile(tempHostPath, handle));
    temporaryFile = handle;
    outputFile = handle;
    outputKind = OutputKind::temporaryFile;
}

}  // namespace

void openOutput() { openOutput(nullptr); }

void openOutput(std::int64_t (*convertedLength)()) {
    if (temporaryFile != noHandle) discardTemporaryFile();  // of a file that never finished
    if (runSettings.outputToStdout) {
        outputFile = standardOutput;
        outputKind = OutputKind::standardOutput;
        return;
    }
    if (filePlan.streaming || runSettings.useTempFile || convertedLength == nullptr) {
        openTemporaryOutput();
        return;
    }
    // The whole converted text is in memory: reserve exactly its length before anything of the
    // original is overwritten.
    Handle handle = noHandle;
    bool spacePromised = true;
    check(openForRewrite(currentHostPath, inputIdentity, convertedLength(), handle,
                         spacePromised));
    if (!spacePromised) {
        openTemporaryOutput();
        return;
    }
    outputFile = handle;
    outputKind = OutputKind::inPlace;
}

void closeOutput() {
    const OutputKind kind = outputKind;
    if (kind == OutputKind::none) return;
    outputKind = OutputKind::none;
    if (kind == OutputKind::standardOutput) {  // never closed
        releaseInput();
        return;
    }
    if (kind == OutputKind::inPlace) check(truncateAtPosition(outputFile));
    if (runSettings.preserveTimestamp) check(writeTimestamp(outputFile, savedTimestamp));
    const Handle handle = outputFile;
    outputFile = noHandle;
    // The temporary file stays open: closing it would release its lock, and a waiting process
    // would take the finished file before it has replaced the input.
    if (kind == OutputKind::temporaryFile) return;
    check(closeHandle(handle));
    releaseInput();
}

void replaceInput() {
    if (temporaryFile == noHandle) return;  // rewritten in place, or written to standard output
    check(prepareReplacement(temporaryFile, readInput, currentHostPath));
    check(replaceFile(tempHostPath, currentHostPath));
    const Handle handle = temporaryFile;
    temporaryFile = noHandle;
    check(closeHandle(handle));  // releases the lock
    releaseInput();
}

void discardTemporaryFile() {
    if (temporaryFile == noHandle) return;
    if (outputKind == OutputKind::temporaryFile) {
        outputKind = OutputKind::none;
        outputFile = noHandle;
    }
    const Handle handle = temporaryFile;
    temporaryFile = noHandle;
    removeTemporaryFile(handle, tempHostPath);
}

}  // namespace xel
