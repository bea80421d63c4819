// Picks the converter of the file from the pair table. Binary input, an input code that is not
// known, and Shift-JIS or EUC into itself are copied; JIS into JIS is written again with the
// escapes the options chose; UTF-8 and UTF-16 into themselves are copied once they begin with
// the mark the output takes.
#include "convert/dispatch.h"

#include "convert/converters.h"
#include "convert/file_conversion.h"
#include "convert/pair_table.h"
#include "detect/kanji_detection.h"
#include "detect/utf16_text.h"

namespace xel {

ConversionSettings conversionSettingsOf(const FileConversion& file) {
    ConversionSettings settings = file.settings.conversion;
    // JIS whose kana were found between SO and SI is read as /7 reads it.
    if (isJisBy7BitKana(file.detection, file.inputCode) && file.settings.outputCode != codeJis)
        settings.sevenBit = true;
    return settings;
}

bool inputHasTargetMark(const FileConversion& file) {
    const std::uint8_t code = file.inputCode;
    if (code == codeUtf8 && !file.settings.conversion.utf8Mark) return true;  // no mark asked for
    if ((code != codeUtf8 && !isUtf16Code(code)) || !file.atStartOfText) return true;
    return beginsWithByteOrderMark(code, file.pool.blocks[file.plan.inputIndex], file.plan.firstBlockSize);
}

PairConverter fileConverter(const FileConversion& file) {
    if (file.isBinary) return {};
    const std::uint8_t input = file.inputCode;
    const std::uint8_t output = file.settings.outputCode;
    // UTF-8 into itself is copied by utf8ToUtf8, the copy that newline conversion rides on.
    if (input == output && input != codeJis && inputHasTargetMark(file)) {
        return {input == codeUtf8 ? utf8ToUtf8 : copyThrough, nullptr};
    }
    return converterForPair(input, output);
}

ConversionStop dispatchConversion(FileConversion& file) {
    file.unconvertibleFound = false;
    const ConversionStop stop = fileConverter(file).overBlocks(file);
    file.unconvertibleFound = stop == ConversionStop::unconvertible;
    return stop;
}

}  // namespace xel
