// One file from its directory entry to its end state. The early reasons (read only, empty, not a
// file) come before anything is read; the analysis of the first chunk then either finds a reason
// to leave the file alone or lets it be converted and written.
#include "files/pipeline.h"

#include "convert/converters.h"
#include "convert/dispatch.h"
#include "detect/kanji_detection.h"
#include "detect/utf8_text.h"
#include "detect/quick_tests.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/converted_files.h"
#include "files/current_file.h"
#include "files/dry_run.h"
#include "files/input_output.h"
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
void skipUnread(int entry, std::uint8_t reason) {
    if (runSettings.dryRun) {
        reportUnreadFile(entry, reason);
    } else {
        printSkipped(reason);
    }
}

std::uint8_t verdictMessage(Verdict verdict) {
    switch (verdict) {
        case noKanjiCode: return messageNoKanjiCode;
        case binaryFile: return messageBinaryFile;
        case alreadySjis: return messageAlreadySjis;
        case alreadyEuc: return messageAlreadyEuc;
        case alreadyJis: return messageAlreadyJis;
        case alreadyUtf8: return messageAlreadyUtf8;
        case cannotIdentify: return messageCannotIdentify;
        case nothingNeeded: return messageNothingToDo;
        default: failWith(errorInternal);
    }
}

Verdict alreadyInCode(std::uint8_t code) {
    switch (code) {
        case codeSjis: return alreadySjis;
        case codeEuc: return alreadyEuc;
        case codeJis: return alreadyJis;
        case codeUtf8: return alreadyUtf8;
        default: return cannotIdentify;
    }
}

// Newline conversion is asked for; with /L it applies to every file, otherwise only to a file
// whose first newline is of another kind than the one asked for.
std::uint8_t chooseNewlineConversion(const std::uint8_t* firstBlock, std::uint32_t count) {
    const std::uint8_t mode = runSettings.newlineMode;
    if (runSettings.newlineAlways) return mode;
    if (isBinary || mode == newlineNone) return newlineNone;
    const int found = detectNewline(firstBlock, count, count == blockSize);
    return found == newlineNone || found == mode ? newlineNone : mode;
}

// A file that cannot be converted whole, or that changed while it was read, is left as it is.
// Nothing of it has been overwritten: a rewrite in place opens its output only once the
// conversion is done, and what went to the temporary file is removed with it.
void leaveUnconverted(std::uint8_t reason) {
    closeInput();  // a streaming input stopped before its last chunk
    discardTemporaryFile();
    releaseInput();
    printReturn();  // in scroll mode the code suffix has already ended the Converting line
    printSkipped(reason);
    statusLineDone = true;
}

}  // namespace

Verdict analyseFile() {
    FilePlan& plan = filePlan;
    RunSettings& settings = runSettings;
    clearDetectionCarry();
    isBinary = false;
    if (!settings.inputCodeForced) settings.inputCode = codeUndetermined;
    Utf8Finding utf8 = utf8Undecided;
    KanjiCode kanjiCode = codeUndetermined;
    bool suffixShown = false;

    for (std::uint16_t i = plan.inputIndex; i <= plan.lastIndex; ++i) {
        const bool firstBlock = i == plan.inputIndex;
        const std::uint32_t count = readFirstChunkBlock(i);
        const std::uint8_t* block = blockPool.blocks[i];

        if (firstBlock) {
            if (!settings.inputCodeForced) {
                isBinary = detectBinary(block, count) != 0;
                if (isBinary && !settings.outputToStdout) {
                    closeInput();
                    return binaryFile;
                }
            }
            newlineConversion = chooseNewlineConversion(block, count);
        }

        if (settings.inputCode == codeUndetermined) {
            // The UTF-8 test goes first over the blocks of the chunk: what detectKanjiCode finds
            // meanwhile counts only once the test has given up on UTF-8, or the chunk has ended
            // without a decision (a UTF-8 text read as Shift-JIS or EUC would be garbled).
            if (utf8 == utf8Undecided) utf8 = testUtf8Text(block, count);
            if (kanjiCode == codeUndetermined) kanjiCode = detectKanjiCode(block, count);
            if (utf8 == utf8Text) {
                settings.inputCode = codeUtf8;
            } else if (utf8 == notUtf8 || i == plan.lastIndex) {
                settings.inputCode = kanjiCode;
            }
        }

        if (settings.inputCode != codeUndetermined && !suffixShown) {
            const KanjiCode target =
                settings.inputCode == codeUnidentified ? codeUnidentified : settings.outputCode;
            const bool wouldNotChange = target == settings.inputCode && !settings.outputToStdout &&
                                        newlineConversion == newlineNone;
            if (wouldNotChange && !(settings.inputCodeForced && target == codeJis)) {
                closeInput();
                return settings.inputCodeForced ? nothingNeeded : alreadyInCode(target);
            }
            // JIS to JIS is written again with the chosen escape sequences.
            showCodeSuffix(false);
            suffixShown = true;
        }
    }

    endFirstChunk();  // a streaming input stays open for the later chunks

    if (settings.inputCode == codeUndetermined) {
        if (settings.outputToStdout || newlineConversion != newlineNone) {
            showCodeSuffix(true);
            return convert;
        }
        closeInput();
        return noKanjiCode;
    }
    return convert;
}

void processFile(int entry) {
    checkInterrupt();
    FilePlan& plan = filePlan;
    crCarry = 0;
    std::uint8_t attribute = 0;
    if (entry == standardInputEntry) {
        currentPath.length = 0;
        currentLocation = FileLocation{};
        plan.sizeLeft = standardInputSize();
    } else {
        const FileEntry& found = entryList[static_cast<std::size_t>(entry - 1)];
        currentPath = currentDirectory;
        appendString(currentPath, found.name);
        cutString(currentPath, runSettings.lineWidth);
        currentLocation = found.location;
        attribute = found.attribute;
        plan.sizeLeft = found.size;
    }
    statusLineDone = true;

    // Another run's temporary file, perhaps still being written, is never an input.
    if (entry != standardInputEntry && isTemporaryName(currentLocation.name)) {
        skipUnread(entry, messageNotAFile);
        return;
    }
    if ((attribute & attributeReadOnly) != 0 && !runSettings.outputToStdout) {
        skipUnread(entry, messageReadOnly);
        return;
    }
    if (plan.sizeLeft == 0) {
        skipUnread(entry, messageEmpty);
        return;
    }
    if (const InputOpened opened = openInput(); opened != InputOpened::opened) {
        skipUnread(entry, opened == InputOpened::inUse ? messageFileInUse : messageNotAFile);
        return;
    }
    if (plan.sizeLeft == 0) {  // emptied since it was listed
        closeInput();
        skipUnread(entry, messageEmpty);
        return;
    }
    // Reached again under another name: it holds the target code now.
    if (!runSettings.outputToStdout && isConvertedAlready(inputFileIdentity())) {
        closeInput();
        skipUnread(entry, verdictMessage(alreadyInCode(runSettings.outputCode)));
        return;
    }

    printConvertingLine();
    planFile();
    const Verdict verdict = analyseFile();
    if (runSettings.dryRun) {
        closeInput();  // the analysis of a file larger than memory leaves it open
        reportAnalysedFile(entry, verdict == convert ? dryRunConverts : verdictMessage(verdict));
    } else if (verdict == convert) {
        if (plan.streaming) openOutput();
        dispatchConversion();
        if (unconvertibleFound && !runSettings.outputToStdout) {
            leaveUnconverted(messageCannotConvert);
            return;
        }
        if (plan.outputStopped) {
            closeInput();  // a streaming input stopped before its last chunk
            closeOutput();
        } else if (!writeAllOutput()) {
            leaveUnconverted(messageFileChanged);
            return;
        }
        // Standard output has what was converted before the character; the run ends there.
        if (unconvertibleFound) failWith(errorUnconvertible);
        // When the output went through the temporary file.
        if (!replaceInput()) {
            leaveUnconverted(messageFileChanged);
            return;
        }
        printConvertedLine();
    } else {
        const std::uint8_t reason = verdictMessage(verdict);
        printReturn();
        if (runSettings.displayMode == displayScroll) printNewLine();
        printSkipped(reason);
    }
    statusLineDone = true;
}

}  // namespace xel
