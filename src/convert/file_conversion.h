// One file under conversion as the kernel sees it: the settings it is converted with, the pool
// and the port it goes through, how it is laid over the pool, the cursors, what detection has
// carried from block to block, the code found, and the flags its reading and writing set. Made
// afresh for each file (and each run of stream mode, and standard input from a pipe), and
// handed by reference to everything of the kernel that works on the file.
#pragma once
#include <cstdint>

#include "convert/block_layout.h"
#include "convert/conversion_state.h"
#include "convert/file_port.h"
#include "detect/codes.h"
#include "detect/kanji_detection.h"

namespace xel {

// What the kernel and the detector take from the run's settings: made by the file layer from
// them, fixed for a file.
struct KernelSettings {
    KanjiCode outputCode = codeSjis;
    // The code the options forced on every input; codeUndetermined where each file's code is
    // detected.
    KanjiCode forcedInputCode = codeUndetermined;
    ConversionSettings conversion;  // sevenBit as the options set it (isJisBy7BitKana adds a file's)
    DetectionPolicy detection;
    // A NUL read makes the file binary (nulMeansBinaryFor, detect/binary_by_nul.h: a file
    // rewritten in the code detected).
    bool nulMeansBinary = false;
    unsigned threadCount = 0;  // threads for a large file; 0: the online CPUs up to a cap
};

// The cursors: the next input byte in block plan.inputIndex, and the next output byte in the
// current output block.
struct BlockCursor {
    const std::uint8_t* inputPosition = nullptr;
    std::uint32_t bytesLeft = 0;             // input bytes not yet taken from that block
    std::uint8_t* outputPosition = nullptr;  // next output byte in the current output block
    std::uint32_t roomLeft = 0;              // never 0 between calls unless a write failed
};

struct FileConversion {
    FileConversion(const KernelSettings& fileSettings, BlockPool& filePool, FilePort& filePort)
        : settings(fileSettings), pool(filePool), port(filePort), inputCode(fileSettings.forcedInputCode) {}
    FileConversion(const FileConversion&) = delete;
    FileConversion& operator=(const FileConversion&) = delete;

    const KernelSettings settings;
    BlockPool& pool;
    FilePort& port;
    FilePlan plan;
    BlockCursor cursor;
    DetectionCarry detection;
    // The file's code: the forced one, or codeUndetermined until detection decides it.
    KanjiCode inputCode;
    // The first block looked binary: the file is copied unchanged, whatever the codes.
    bool isBinary = false;
    // A block read held a NUL where that makes the file binary: it is left as it was. A chunk that
    // holds one ends the input of the conversion (refillInput).
    bool nulByteRead = false;
    // What the latest write of writeBlock really transferred.
    std::uint16_t bytesWritten = 0;
    // The conversion stopped at a sequence it cannot convert (and was not told to replace it):
    // the output holds exactly the conversion of the input before that sequence, and the input is
    // perhaps not read to its end. Set by every dispatchConversion.
    bool unconvertibleFound = false;
    // The input handed to the next conversion begins at the start of the text, where a byte order
    // mark of Unicode input is left out. Stream mode clears it once a piece has been converted: a
    // later piece starts in the middle of the text.
    bool atStartOfText = true;
};

// The settings the converters over the blocks take for this file.
ConversionSettings conversionSettingsOf(const FileConversion& file);

}  // namespace xel
