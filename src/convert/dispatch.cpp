// Picks the converter for the input and output codes. Binary input, an input code that is not
// known, and Shift-JIS or EUC into itself are copied; JIS into JIS is written again with the
// escapes the options chose; UTF-8 into itself is copied by utf8ToUtf8.
#include "convert/dispatch.h"

#include "convert/converters.h"
#include "convert/file_port.h"
#include "detect/kanji_detection.h"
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
    return settings;
}

namespace {

ConversionStop (*converterFor(std::uint8_t input, std::uint8_t output))() {
    switch (input) {
        case codeSjis:
            if (output == codeEuc) return sjisToEuc;
            if (output == codeJis) return sjisToJis;
            if (output == codeUtf8) return sjisToUtf8;
            break;
        case codeEuc:
            if (output == codeSjis) return eucToSjis;
            if (output == codeJis) return eucToJis;
            if (output == codeUtf8) return eucToUtf8;
            break;
        case codeJis:
            if (output == codeSjis) return jisToSjis;
            if (output == codeEuc) return jisToEuc;
            if (output == codeJis) return jisToJis;
            if (output == codeUtf8) return jisToUtf8;
            break;
        case codeUtf8:
            if (output == codeSjis) return utf8ToSjis;
            if (output == codeEuc) return utf8ToEuc;
            if (output == codeJis) return utf8ToJis;
            if (output == codeUtf8) return utf8ToUtf8;
            break;
        default:
            break;
    }
    return copyThrough;
}

}  // namespace

ConversionStop dispatchConversion() {
    unconvertibleFound = false;
    const ConversionStop stop =
        isBinary ? copyThrough() : converterFor(runSettings.inputCode, runSettings.outputCode)();
    unconvertibleFound = stop == ConversionStop::unconvertible;
    return stop;
}

}  // namespace xel
