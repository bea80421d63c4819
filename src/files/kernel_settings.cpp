// What the kernel and the detector take of the run's settings, made for each file.
#include "files/kernel_settings.h"

#include "detect/binary_by_nul.h"
#include "driver/run_settings.h"

namespace xel {

// Copies the global runSettings into a fresh KernelSettings returned by value, turning numeric
// switches into truth values on the way, so a later change to the run's settings does not reach a
// copy already made.
KernelSettings kernelSettingsOfRun() {
    const RunSettings& run = runSettings;
    KernelSettings settings;
    settings.outputCode = run.outputCode;
    // Without the forced flag, run.inputCode is ignored whatever it holds, and codeUndetermined
    // goes out in its place.
    settings.forcedInputCode = run.inputCodeForced ? run.inputCode : codeUndetermined;
    settings.conversion.replace = run.replaceUnconvertible != 0;
    settings.conversion.sevenBit = run.sevenBit != 0;
    settings.conversion.kanjiIn = run.jisKanjiIn;
    settings.conversion.kanjiOut = run.jisKanjiOut;
    settings.conversion.jisForms = run.jisForms != 0;
    settings.conversion.utf8Mark = run.utf8ByteOrderMark != 0;
    settings.detection.outputToStdout = run.outputToStdout != 0;
    settings.nulMeansBinary = nulMeansBinaryFor(run.outputToStdout != 0, run.inputCodeForced != 0);
    settings.threadCount = run.threadCount;
    return settings;
}

}  // namespace xel
