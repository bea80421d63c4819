// Picks the converter for the input and output codes. Binary input, an input code that is not
// known, and Shift-JIS or EUC into itself are copied; JIS into JIS is written again with the
// escapes the options chose; UTF-8 into itself is copied by utf8ToUtf8.
#include "convert/dispatch.h"

#include "convert/converters.h"
#include "convert/file_port.h"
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

namespace {

ConversionStop (*converterFor(std::uint8_t input, std::uint8_t output))() {
    switch (input) {
        case codeSjis:
            if (output == codeEuc) return sjisToEuc;
            if (output == codeJis) return sjisToJis;
            if (output == codeUtf8) return sjisToUtf8;
            if (output == codeUtf16Little) return sjisToUtf16le;
            if (output == codeUtf16Big) return sjisToUtf16be;
            break;
        case codeEuc:
            if (output == codeSjis) return eucToSjis;
            if (output == codeJis) return eucToJis;
            if (output == codeUtf8) return eucToUtf8;
            if (output == codeUtf16Little) return eucToUtf16le;
            if (output == codeUtf16Big) return eucToUtf16be;
            break;
        case codeJis:
            if (output == codeSjis) return jisToSjis;
            if (output == codeEuc) return jisToEuc;
            if (output == codeJis) return jisToJis;
            if (output == codeUtf8) return jisToUtf8;
            if (output == codeUtf16Little) return jisToUtf16le;
            if (output == codeUtf16Big) return jisToUtf16be;
            break;
        case codeUtf8:
            if (output == codeSjis) return utf8ToSjis;
            if (output == codeEuc) return utf8ToEuc;
            if (output == codeJis) return utf8ToJis;
            if (output == codeUtf8) return inputHasTargetMark() ? utf8ToUtf8 : utf8ToMarkedUtf8;
            if (output == codeUtf16Little) return utf8ToUtf16le;
            if (output == codeUtf16Big) return utf8ToUtf16be;
            break;
        case codeUtf16Little:
            if (output == codeSjis) return utf16leToSjis;
            if (output == codeEuc) return utf16leToEuc;
            if (output == codeJis) return utf16leToJis;
            if (output == codeUtf8) return utf16leToUtf8;
            if (output == codeUtf16Little) return inputHasTargetMark() ? copyThrough : utf16leToUtf16le;
            if (output == codeUtf16Big) return utf16leToUtf16be;
            break;
        case codeUtf16Big:
            if (output == codeSjis) return utf16beToSjis;
            if (output == codeEuc) return utf16beToEuc;
            if (output == codeJis) return utf16beToJis;
            if (output == codeUtf8) return utf16beToUtf8;
            if (output == codeUtf16Little) return utf16beToUtf16le;
            if (output == codeUtf16Big) return inputHasTargetMark() ? copyThrough : utf16beToUtf16be;
            break;
        case codeUndetermined:
            // 7-bit text is not UTF-16: it is written as UTF-16 like any other text.
            if (output == codeUtf16Little) return utf8ToUtf16le;
            if (output == codeUtf16Big) return utf8ToUtf16be;
            break;
        default:
            break;
    }
    return copyThrough;
}

}  // namespace

bool inputHasTargetMark() {
    const std::uint8_t code = runSettings.inputCode;
    if (code == codeUtf8 && runSettings.utf8ByteOrderMark == 0) return true;  // no mark asked for
    if ((code != codeUtf8 && !isUtf16Code(code)) || !atStartOfText) return true;
    return beginsWithByteOrderMark(code, blockPool.blocks[filePlan.inputIndex], filePlan.firstBlockSize);
}

ConversionStop dispatchConversion() {
    unconvertibleFound = false;
    const ConversionStop stop =
        isBinary ? copyThrough() : converterFor(runSettings.inputCode, runSettings.outputCode)();
    unconvertibleFound = stop == ConversionStop::unconvertible;
    return stop;
}

}  // namespace xel
