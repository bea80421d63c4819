// The files of one conversion. The input is opened read-only; the output is standard output, the
// temporary file "XEL.$$$" beside the input (which then replaces it in one rename), or the input
// itself, rewritten in place only once its whole converted text is ready and room for it is
// reserved, so a full disk never leaves it half-written.
#include "files/input_output.h"

#include <string_view>

#include "driver/handle_probes.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/current_file.h"
#include "files/output_writer.h"
#include "platform/file_services.h"
#include "report/run_end.h"

namespace xel {

Handle outputFile = -1;

namespace {

constexpr std::string_view temporaryName = "XEL.$$$";
constexpr std::uint8_t errorShortRead = 100;
constexpr std::uint8_t errorAccessDenied = 5;
constexpr Handle noHandle = -1;

enum class OutputKind { none, standardOutput, temporaryFile, inPlace };

Handle inputFile = noHandle;
FileIdentity inputIdentity;
FileTimestamp savedTimestamp;
OutputKind outputKind = OutputKind::none;

void check(DosError error) {
    if (error != noError) failWith(error);
}

bool isStandardInputMode() { return currentHostPath.empty(); }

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
    if (isStandardInputMode()) {
        inputFile = standardInput;
        return true;
    }
    resolveLinks(currentHostPath);
    placeTemporaryFile();

    Handle handle = noHandle;
    check(openForReading(currentHostPath, handle));
    inputFile = handle;
    check(identifyHandle(handle, inputIdentity));
    if (!isDiskFile(handle) || !inputIdentity.isRegular) {
        closeInput();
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
}

void closeInput() {
    if (inputFile == noHandle) return;
    const Handle handle = inputFile;
    inputFile = noHandle;
    if (handle != standardInput) check(closeHandle(handle));
}

void openOutput() {
    if (runSettings.outputToStdout) {
        outputFile = standardOutput;
        outputKind = OutputKind::standardOutput;
        return;
    }
    Handle handle = noHandle;
    if (filePlan.streaming || runSettings.useTempFile) {
        if (inputIsTemporaryFile()) failWith(errorAccessDenied);
        check(createTemporaryFile(tempHostPath, inputIdentity, handle));
        outputKind = OutputKind::temporaryFile;
    } else {
        // The whole converted text is in memory: reserve exactly its length before anything of
        // the original is overwritten.
        check(openForRewrite(currentHostPath, finalOutputLength(), handle));
        outputKind = OutputKind::inPlace;
    }
    outputFile = handle;
}

void closeOutput() {
    const OutputKind kind = outputKind;
    if (kind == OutputKind::none) return;
    outputKind = OutputKind::none;
    if (kind == OutputKind::standardOutput) return;  // never closed
    if (kind == OutputKind::inPlace) check(truncateAtPosition(outputFile));
    if (runSettings.preserveTimestamp) check(writeTimestamp(outputFile, savedTimestamp));
    const Handle handle = outputFile;
    outputFile = noHandle;
    check(closeHandle(handle));
}

void replaceInput() { check(replaceFile(tempHostPath, currentHostPath)); }

}  // namespace xel
