// Picks the converter for the input and output codes. Binary input, an input code that is not
// known, and Shift-JIS or EUC into itself are copied; JIS into JIS is written again with the
// escapes the options chose.
#include "convert/dispatch.h"

#include "convert/converters.h"
#include "driver/run_settings.h"
#include "files/pipeline.h"

namespace xel {

void dispatchConversion() {
    if (isBinary) {
        copyThrough();
        return;
    }
    const std::uint8_t output = runSettings.outputCode;
    switch (runSettings.inputCode) {
        case codeSjis:
            if (output == codeEuc) return sjisToEuc();
            if (output == codeJis) return sjisToJis();
            break;
        case codeEuc:
            if (output == codeSjis) return eucToSjis();
            if (output == codeJis) return eucToJis();
            break;
        case codeJis:
            if (output == codeSjis) return jisToSjis();
            if (output == codeEuc) return jisToEuc();
            if (output == codeJis) return jisToJis();
            break;
        default:
            break;
    }
    copyThrough();
}

}  // namespace xel
