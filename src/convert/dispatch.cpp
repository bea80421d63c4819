// Picks the converter for the input and output codes. Binary input, an input code that is not
// known, and Shift-JIS or EUC into itself are copied; JIS into JIS is written again with the
// escapes the options chose; UTF-8 into itself is copied by utf8ToUtf8.
#include "convert/dispatch.h"

#include "convert/converters.h"
#include "convert/file_conversion.h"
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

namespace {

ConversionStop (*converterFor(const FileConversion& file, std::uint8_t input, std::uint8_t output))(FileConversion&) {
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
            if (output == codeUtf8) return inputHasTargetMark(file) ? utf8ToUtf8 : utf8ToMarkedUtf8;
            if (output == codeUtf16Little) return utf8ToUtf16le;
            if (output == codeUtf16Big) return utf8ToUtf16be;
            break;
        case codeUtf16Little:
            if (output == codeSjis) return utf16leToSjis;
            if (output == codeEuc) return utf16leToEuc;
            if (output == codeJis) return utf16leToJis;
            if (output == codeUtf8) return utf16leToUtf8;
            if (output == codeUtf16Little) return inputHasTargetMark(file) ? copyThrough : utf16leToUtf16le;
            if (output == codeUtf16Big) return utf16leToUtf16be;
            break;
        case codeUtf16Big:
            if (output == codeSjis) return utf16beToSjis;
            if (output == codeEuc) return utf16beToEuc;
            if (output == codeJis) return utf16beToJis;
            if (output == codeUtf8) return utf16beToUtf8;
            if (output == codeUtf16Little) return utf16beToUtf16le;
            if (output == codeUtf16Big) return inputHasTargetMark(file) ? copyThrough : utf16beToUtf16be;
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

bool inputHasTargetMark(const FileConversion& file) {
    const std::uint8_t code = file.inputCode;
    if (code == codeUtf8 && !file.settings.conversion.utf8Mark) return true;  // no mark asked for
    if ((code != codeUtf8 && !isUtf16Code(code)) || !file.atStartOfText) return true;
    return beginsWithByteOrderMark(code, file.pool.blocks[file.plan.inputIndex], file.plan.firstBlockSize);
}

ConversionStop dispatchConversion(FileConversion& file) {
    file.unconvertibleFound = false;
    const ConversionStop stop =
        file.isBinary ? copyThrough(file) : converterFor(file, file.inputCode, file.settings.outputCode)(file);
    file.unconvertibleFound = stop == ConversionStop::unconvertible;
    return stop;
}

}  // namespace xel
