// Picks the converter of the file from the pair table. Binary input, an input code that is not
// known, and Shift-JIS or EUC into itself are copied; JIS into JIS is written again with the
// escapes the options chose; UTF-8 and UTF-16 into themselves are copied once they begin with
// the mark the output takes.
#include "convert/dispatch.h"

#include "convert/converters.h"
#include "convert/file_port.h"
#include "convert/pair_table.h"
#include "detect/kanji_detection.h"
#include "detect/utf16_text.h"
#include "driver/run_settings.h"

namespace xel {

bool unconvertibleFound = false;
bool atStartOfText = true;

ConversionSettings conversionSettingsOfRun() {
    ConversionSettings settings;
    settings.replace = runSettings.replaceUnconvertible != 0;
    // JIS whose kana were found between SO and SI is read as /7 reads it.
    settings.sevenBit = runSettings.sevenBit != 0 || (isJisBy7BitKana() && runSettings.outputCode != codeJis);
    settings.kanjiIn = runSettings.jisKanjiIn;
    settings.kanjiOut = runSettings.jisKanjiOut;
    settings.jisForms = runSettings.jisForms != 0;
    settings.utf8Mark = runSettings.utf8ByteOrderMark != 0;
    return settings;
}

bool inputHasTargetMark() {
    const std::uint8_t code = runSettings.inputCode;
    if (code == codeUtf8 && runSettings.utf8ByteOrderMark == 0) return true;  // no mark asked for
    if ((code != codeUtf8 && !isUtf16Code(code)) || !atStartOfText) return true;
    return beginsWithByteOrderMark(code, blockPool.blocks[filePlan.inputIndex], filePlan.firstBlockSize);
}

PairConverter fileConverter() {
    if (isBinary) return {};
    const std::uint8_t input = runSettings.inputCode;
    const std::uint8_t output = runSettings.outputCode;
    // UTF-8 into itself is copied by utf8ToUtf8, the copy that newline conversion rides on.
    if (input == output && input != codeJis && inputHasTargetMark()) {
        return {input == codeUtf8 ? utf8ToUtf8 : copyThrough, nullptr};
    }
    return converterForPair(input, output);
}

ConversionStop dispatchConversion() {
    unconvertibleFound = false;
    const ConversionStop stop = fileConverter().overBlocks();
    unconvertibleFound = stop == ConversionStop::unconvertible;
    return stop;
}

}  // namespace xel
