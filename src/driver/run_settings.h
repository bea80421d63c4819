// The settings of a run, decided once by the options before the first file and read-only after
// them, and the other run-wide records that the options fill.
#pragma once
#include <cstdint>
#include <vector>

#include "detect/codes.h"  // the codes and newline kinds the settings name

namespace xel {

// Display modes in force once the options are decided (runSettings.displayMode).
inline constexpr std::uint8_t displayOverwrite = 0;
inline constexpr std::uint8_t displayScroll = 1;
inline constexpr std::uint8_t displayResultsOnly = 2;

struct RunSettings {
    KanjiCode outputCode = codeSjis;
    // The forced input code, or inputCodeAutomatic; the code a file is read in is its own
    // (FileConversion::inputCode).
    KanjiCode inputCode = inputCodeAutomatic;
    std::uint8_t newlineMode = newlineNone;  // a newline kind
    std::uint8_t inputFromStdin = 0;
    std::uint8_t inputCodeForced = 0;
    std::uint8_t newlineAlways = 0;
    std::uint8_t useTempFile = 0;
    std::uint8_t sevenBit = 0;
    std::uint8_t removeCtrlZ = 0;
    std::uint8_t dryRun = 0;  // /G: analyse and report each file, write nothing
    // As the options decided them; what the run lifts of them is the report's (report_state.h).
    std::uint8_t quiet = 0;
    std::uint8_t quieter = 0;
    std::uint8_t preserveTimestamp = 0;
    // One of the display modes above; while the words are taken, the number of the /D word (0 for
    // none, or /D0: chosen from the handles).
    std::uint8_t displayMode = 0;
    std::uint8_t lineWidth = 79;
    std::uint8_t outputToStdout = 0;  // default probed by parseOptions
    std::uint8_t helpFirstMessage = 0;
    std::uint8_t replaceUnconvertible = 0;  // /R: what has no form in the target is replaced
    std::uint8_t threadCount = 0;           // /TH1 to /TH64: threads for a large file; 0: the online CPUs up to a cap
    std::uint8_t utf8ByteOrderMark = 0;     // /WB: UTF-8 output begins with a byte order mark
    std::uint8_t jisForms = 0;              // /JF: the legacy codes decode to the JIS forms of six characters
    std::uint16_t jisKanjiIn = 0;           // the escape words of /J, /OJ, /BJ, /NJ (convert/jis_output.h)
    std::uint16_t jisKanjiOut = 0;
};

// The one record of the run's settings. Only the option parser writes it
// (decidingSettings, driver/options.cpp), and the tests through their seam (settingsForTests,
// tests/support/settings_for_tests.h): both are hidden friends, callable only where they are
// declared again, so a write anywhere else does not compile.
class SettingsRecord {
    static RunSettings decided;
    friend RunSettings& decidingSettings() { return decided; }
    friend RunSettings& settingsForTests() { return decided; }

public:
    static constexpr const RunSettings& view = decided;
};

// The settings as everyone reads them.
inline constexpr const RunSettings& runSettings = SettingsRecord::view;

// Positions (1 for the first) of the file-name parameters among the command-line parameters,
// as the options list them. The host's shell expands wildcards, so the list is not capped.
struct FileArgumentList {
    std::vector<int> positions;
};

}  // namespace xel
