// One file from its directory entry to its end state. The early reasons (read only, empty, not a
// file) come before anything is read; the analysis of the first chunk then either finds a reason
// to leave the file alone or lets it be converted and written.
#include "files/pipeline.h"

#include <algorithm>
#include <cstring>

#include "convert/converters.h"
#include "convert/dispatch.h"
#include "convert/parallel_conversion.h"
#include "detect/binary_by_nul.h"
#include "detect/code_decision.h"
#include "detect/kanji_detection.h"
#include "detect/utf16_text.h"
#include "detect/utf8_text.h"
#include "detect/binary_and_newline.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/converted_files.h"
#include "files/current_file.h"
#include "files/dry_run.h"
#include "files/host_files.h"
#include "files/input_output.h"
#include "files/run_state.h"
#include "files/output_writer.h"
#include "files/stream_mode.h"
#include "platform/directory_search.h"
#include "platform/error_codes.h"
#include "report/messages.h"
#include "report/run_end.h"
#include "report/safe_points.h"
#include "report/status_lines.h"

namespace xel {

namespace {

// A file left alone before anything of it was read: its Skipped line, or in a dry run its line
// of the report.
void skipUnread(FileState& fileState, const FileEntry* entry, std::uint8_t reason) {
    if (runSettings.dryRun) {
        reportUnreadFile(entry, reason);
    } else {
        printSkipped(fileState, reason);
    }
}

std::uint8_t verdictMessage(Verdict verdict) {
    switch (verdict) {
        case noKanjiCode:
            return messageNoKanjiCode;
        case binaryFile:
            return messageBinaryFile;
        case alreadySjis:
            return messageAlreadySjis;
        case alreadyEuc:
            return messageAlreadyEuc;
        case alreadyJis:
            return messageAlreadyJis;
        case alreadyUtf8:
            return messageAlreadyUtf8;
        case alreadyUtf16Little:
            return messageAlreadyUtf16Little;
        case alreadyUtf16Big:
            return messageAlreadyUtf16Big;
        case cannotIdentify:
            return messageCannotIdentify;
        case nothingNeeded:
            return messageNothingToDo;
        default:
            failWith(errorInternal);
    }
}

Verdict alreadyInCode(std::uint8_t code) {
    switch (code) {
        case codeSjis:
            return alreadySjis;
        case codeEuc:
            return alreadyEuc;
        case codeJis:
            return alreadyJis;
        case codeUtf8:
            return alreadyUtf8;
        case codeUtf16Little:
            return alreadyUtf16Little;
        case codeUtf16Big:
            return alreadyUtf16Big;
        default:
            return cannotIdentify;
    }
}

// A file that cannot be converted whole, that turned out binary in a later chunk, or that changed
// while it was read, is left as it is. Nothing of it has been overwritten: a rewrite in place
// opens its output only once the conversion is done, and what went to the temporary file is
// removed with it.
void leaveUnconverted(FileState& fileState, FileConversion& file, const FileEntry* entry, std::uint8_t reason,
                      int newline) {
    closeInput(fileState);  // a streaming input stopped before its last chunk
    discardTemporaryFile(fileState);
    releaseInput(fileState);
    if (runSettings.dryRun) {
        if (reason == messageBinaryFile) file.isBinary = true;
        reportAnalysedFile(file, entry, reason, newline);
        return;
    }
    printReturn();  // in scroll mode the code suffix has already ended the Converting line
    printSkipped(fileState, reason);
    fileState.statusLineDone = true;
}

// 7-bit text of no code is written only to standard output, with its newlines converted, or as
// UTF-16: it is not UTF-16 text, and /W16 and /W16B convert it. Otherwise it has no Kanji code.
bool sevenBitTextIsWritten(const FileState& fileState) {
    return runSettings.outputToStdout || fileState.newlineConversion != newlineNone ||
           isUtf16Code(runSettings.outputCode);
}

// Once the input code is known: true when the file would not change, with the verdict that
// leaves it alone (the input stays open); otherwise the code suffix is shown (once).
bool isLeftAsItIs(FileState& fileState, const FileConversion& file, bool& suffixShown, Verdict& verdict) {
    const RunSettings& settings = runSettings;
    if (file.inputCode == codeUndetermined || suffixShown) return false;
    const KanjiCode target = file.inputCode == codeUnidentified ? codeUnidentified : settings.outputCode;
    // UTF-16 without its byte order mark (and, under /WB, UTF-8 without it) is not yet in the
    // target code: converting it adds the mark.
    const bool wouldNotChange = target == file.inputCode && !settings.outputToStdout &&
                                fileState.newlineConversion == newlineNone && inputHasTargetMark(file);
    // JIS to JIS is written again with the chosen escape sequences.
    if (wouldNotChange && !(settings.inputCodeForced && target == codeJis)) {
        verdict = settings.inputCodeForced ? nothingNeeded : alreadyInCode(target);
        return true;
    }
    showCodeSuffix(fileState, file.inputCode, file.isBinary, false);
    suffixShown = true;
    return false;
}

// A NUL byte read in the analysis: the file is binary, wherever the byte was.
Verdict binaryByNul(FileState& fileState, FileConversion& file) {
    file.isBinary = true;
    closeInput(fileState);
    return binaryFile;
}

// A skip verdict decided at block decidedAt of the first chunk: where a NUL makes the file
// binary, one anywhere in the chunk does so all the same, so the blocks after decidedAt are read
// (only to look) up to the first NUL. Nothing past the first chunk is read.
Verdict skipUnlessTheChunkHoldsANul(FileState& fileState, FileConversion& file, std::uint16_t decidedAt,
                                    Verdict verdict) {
    if (file.settings.nulMeansBinary) {
        for (std::uint16_t i = decidedAt + 1; i <= file.plan.lastIndex && !file.nulByteRead; ++i)
            readFirstChunkBlock(file, i);
    }
    if (file.nulByteRead) return binaryByNul(fileState, file);
    closeInput(fileState);
    return verdict;
}

// A file larger than memory whose first chunk left its code undecided (7-bit text, say, or a
// character cut by the chunk's end, or escapes of a coloured log): detection reads on, block by
// block into the first input block and only to look, until the code is decided or the file ends.
// A log can be ASCII for its first megabyte. Leaves the input just after the last block read.
void searchPastFirstChunk(FileConversion& file, CodeSearch& search) {
    std::int64_t left = file.plan.sizeLeft - file.pool.capacity;
    const std::uint16_t index = file.plan.inputIndex;
    while (left > 0 && file.inputCode == codeUndetermined) {
        const auto count = static_cast<std::uint32_t>(std::min<std::int64_t>(left, blockSize));
        file.port.readBlock(file, index, count);
        if (file.nulByteRead) return;
        left -= count;
        file.inputCode =
            searchCode(search, file.pool.blocks[index], count, left == 0 ? SearchRange::endsHere : SearchRange::goesOn);
    }
}

// After a detection that read past the first chunk, the conversion starts from the file's start
// again: the first chunk is read once more, as the plan lays it out.
void rereadFirstChunk(FileState& fileState, FileConversion& file, std::int64_t fileSize) {
    rewindInput(fileState);
    file.plan.sizeLeft = fileSize;
    planFile(file);
    for (std::uint16_t i = file.plan.inputIndex; i <= file.plan.lastIndex; ++i) readFirstChunkBlock(file, i);
}

// Why a converted file was not written after all; a file that changed since it was read unless
// the writer said otherwise.
std::uint8_t unwrittenReason(FileState& fileState) {
    return fileState.leftBecause != 0 ? fileState.leftBecause : messageFileChanged;
}

std::uint8_t unopenedReason(InputOpened opened) {
    switch (opened) {
        case InputOpened::inUse:
            return messageFileInUse;
        case InputOpened::notFound:
            return messageFileNotFound;
        case InputOpened::pathNotFound:
            return messagePathNotFound;
        default:
            return messageNotAFile;
    }
}

// What keeps the open input from being rewritten, for a run that would rewrite it: an
// append-only or immutable file is read only, root or not; a mount of its own can only be
// rewritten in place, so one larger than memory is refused. 0 when nothing does.
std::uint8_t rewriteBarrier(FileState& fileState, const FileConversion& file) {
    if (runSettings.outputToStdout || fileState.inputFile == standardInput) return 0;
    WriteBarriers barriers;
    if (const DosError error = writeBarriersOf(fileState.inputFile, fileState.currentLocation, barriers);
        error != noError) {
        failWith(error);
    }
    if (barriers.appendOnlyOrImmutable) return messageReadOnly;
    fileState.ownMount = barriers.ownMount;
    if (barriers.ownMount && file.plan.sizeLeft > file.pool.capacity) return messageAccessDenied;
    return 0;
}

}  // namespace

// Newline conversion is asked for; with /L it applies to every file, otherwise only to a file
// whose first newline is of another kind than the one asked for.
std::uint8_t chooseNewlineConversion(FileState& fileState, const FileConversion& file) {
    const std::uint8_t mode = runSettings.newlineMode;
    if (runSettings.newlineAlways) return mode;
    if (file.isBinary || mode == newlineNone) return newlineNone;
    const std::uint8_t found = fileState.firstNewline;
    return found == newlineNone || found == mode ? newlineNone : mode;
}

Verdict analyseFile(FileState& fileState, FileConversion& file) {
    FilePlan& plan = file.plan;
    const RunSettings& settings = runSettings;
    const std::int64_t fileSize = plan.sizeLeft;
    CodeSearch search{file.detection, file.settings.detection};
    bool suffixShown = false;
    Verdict verdict = convert;

    bool utf16ByMark = false;  // and a surrogate pair open at the end of the block before
    bool utf16PairOpen = false;
    for (std::uint16_t i = plan.inputIndex; i <= plan.lastIndex; ++i) {
        const bool firstBlock = i == plan.inputIndex;
        const std::uint32_t count = readFirstChunkBlock(file, i);
        const std::uint8_t* block = file.pool.blocks[i];
        // UTF-16 by its mark only where the whole first chunk is UTF-16 text: a file that
        // stops being so is binary, as the binary test would have called it.
        if (!firstBlock && utf16ByMark && !continuesUtf16Text(file.inputCode, block, count, utf16PairOpen)) {
            utf16ByMark = false;
            file.isBinary = true;
            if (!settings.outputToStdout) return binaryByNul(fileState, file);
        }

        if (firstBlock) {
            // UTF-16 by its byte order mark, before the binary test that its zero bytes would
            // fail; its NUL is the unit U+0000.
            if (settings.inputCodeForced && isUtf16Code(file.inputCode)) {
                file.inputCode = forcedUtf16Order(block, count);
            } else if (!settings.inputCodeForced) {
                file.inputCode = detectUtf16Text(block, count, utf16PairOpen);
                utf16ByMark = isUtf16Code(file.inputCode);
                if (utf16ByMark)
                    file.nulByteRead = readMakesBinary(file.settings.nulMeansBinary, file.inputCode, block, count);
            }
            if (!settings.inputCodeForced && !isUtf16Code(file.inputCode)) {
                file.isBinary = detectBinary(block, count) != 0;
            }
            // Of every file, binary or not: the newline test and the dry run's line read it.
            fileState.firstNewline = static_cast<std::uint8_t>(firstNewlineOf(file, block, count));
            if (file.isBinary && !settings.outputToStdout) {
                closeInput(fileState);
                return binaryFile;
            }
            fileState.newlineConversion = chooseNewlineConversion(fileState, file);
        }
        if (file.nulByteRead) return binaryByNul(fileState, file);

        if (file.inputCode == codeUndetermined) {
            const SearchRange range = i == plan.lastIndex ? SearchRange::endsHere : SearchRange::goesOn;
            file.inputCode = searchCode(search, block, count, range);
        }
        if (isLeftAsItIs(fileState, file, suffixShown, verdict))
            return skipUnlessTheChunkHoldsANul(fileState, file, i, verdict);
    }

    const bool readOn = file.inputCode == codeUndetermined && plan.streaming;
    if (readOn) {
        searchPastFirstChunk(file, search);
        if (file.nulByteRead) return binaryByNul(fileState, file);
        if (isLeftAsItIs(fileState, file, suffixShown, verdict)) {
            closeInput(fileState);
            return verdict;
        }
        // ASCII to the end is noKanjiCode, unless it is written all the same.
        if (file.inputCode != codeUndetermined || sevenBitTextIsWritten(fileState))
            rereadFirstChunk(fileState, file, fileSize);
    }

    endFirstChunk(file);  // a streaming input stays open for the later chunks

    if (file.inputCode == codeUndetermined) {
        if (sevenBitTextIsWritten(fileState)) {
            showCodeSuffix(fileState, file.inputCode, file.isBinary, true);
            return convert;
        }
        closeInput(fileState);
        return noKanjiCode;
    }
    return convert;
}

void processFile(const FileEntry* entry, const ShortString& shownDirectory) {
    checkInterrupt();
    FileScope scope;
    FileState& fileState = scope.state;
    FilesOfRun filesOfRun(fileState);
    FileConversion file(kernelSettingsOfRun(), runState.pool, filesOfRun.port());
    FilePlan& plan = file.plan;
    std::uint8_t attribute = 0;
    if (entry == standardInputEntry) {
        plan.sizeLeft = standardInputSize();
    } else {
        const FileEntry& found = *entry;
        fileState.currentPath = shownDirectory;
        fileState.shownDirectoryLength = shownDirectory.length;
        appendString(fileState.currentPath, found.name);
        cutString(fileState.currentPath, runSettings.lineWidth);
        fileState.currentLocation = found.location;
        attribute = found.attribute;
        plan.sizeLeft = found.size;
    }

    // Another run's temporary file, perhaps still being written, is never an input.
    if (entry != standardInputEntry && isTemporaryName(fileState.currentLocation.name)) {
        skipUnread(fileState, entry, messageNotAFile);
        return;
    }
    if ((attribute & attributeReadOnly) != 0 && !runSettings.outputToStdout) {
        skipUnread(fileState, entry, messageReadOnly);
        return;
    }
    if (plan.sizeLeft == 0) {
        skipUnread(fileState, entry, messageEmpty);
        return;
    }
    if (const InputOpened opened = openInput(fileState, file); opened != InputOpened::opened) {
        skipUnread(fileState, entry, unopenedReason(opened));
        return;
    }
    if (const std::uint8_t barrier = rewriteBarrier(fileState, file); barrier != 0) {
        closeInput(fileState);
        skipUnread(fileState, entry, barrier);
        return;
    }
    if (plan.sizeLeft == 0) {  // emptied since it was listed
        closeInput(fileState);
        skipUnread(fileState, entry, messageEmpty);
        return;
    }
    // Reached again under another name: it holds the target code now. (A dry run notes the names
    // that a temporary file would have replaced, since it makes none.)
    const bool convertedAlready = isConvertedAlready(inputFileIdentity(fileState)) ||
                                  (runSettings.dryRun && isConvertedName(fileState.currentLocation));
    if (!runSettings.outputToStdout && convertedAlready) {
        closeInput(fileState);
        skipUnread(fileState, entry, verdictMessage(alreadyInCode(runSettings.outputCode)));
        return;
    }

    printConvertingLine(fileState);
    planFile(file);
    const Verdict verdict = analyseFile(fileState, file);
    // A dry run converts as the real run does, into a sink, and reports where the file ends.
    const int newline = fileState.firstNewline;
    if (runSettings.dryRun && verdict != convert) {
        closeInput(fileState);  // the analysis of a file larger than memory leaves it open
        reportAnalysedFile(file, entry, verdictMessage(verdict), newline);
    } else if (verdict == convert) {
        if (plan.streaming) file.port.openOutput(file);
        if (!dispatchParallelConversion(file)) dispatchConversion(file);
        if (file.nulByteRead) {
            leaveUnconverted(fileState, file, entry, messageBinaryFile, newline);
            return;
        }
        if (file.unconvertibleFound && !runSettings.outputToStdout) {
            leaveUnconverted(fileState, file, entry, messageCannotConvert, newline);
            return;
        }
        if (plan.outputStopped) {
            closeInput(fileState);  // a streaming input stopped before its last chunk
            closeOutput(fileState);
        } else if (!writeAllOutput(fileState, file)) {
            leaveUnconverted(fileState, file, entry, unwrittenReason(fileState), newline);
            return;
        }
        // Standard output has what was converted before the character; the run ends there.
        if (file.unconvertibleFound) failWith(errorUnconvertible);
        // When the output went through the temporary file.
        if (!replaceInput(fileState)) {
            leaveUnconverted(fileState, file, entry, unwrittenReason(fileState), newline);
            return;
        }
        if (runSettings.dryRun) {
            reportAnalysedFile(file, entry, dryRunConverts, newline);
        } else {
            printConvertedLine(fileState);
        }
    } else {
        const std::uint8_t reason = verdictMessage(verdict);
        printReturn();
        if (runSettings.displayMode == displayScroll) printNewLine();
        printSkipped(fileState, reason);
    }
    fileState.statusLineDone = true;
}

}  // namespace xel
