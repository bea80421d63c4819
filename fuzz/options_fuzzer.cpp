// The option parser over any XEL value and any command-line words. The input is split at zero
// bytes: the first piece is the value of XEL (set when the first byte is odd, else XEL is
// unset), every further piece one command-line parameter. The parser must end either normally
// or with 255 for an invalid option, and agree with a plain model of the word rules: which
// word is rejected, which words are file names, and the settings that the defaulting rules
// decide.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/jis_output.h"
#include "driver/handle_probes.h"
#include "driver/options.h"
#include "report/messages.h"
#include "driver/run_settings.h"
#include "fuzz_check.h"
#include "platform/environment.h"
#include "report/run_end.h"
#include "report/short_string.h"
#include "support/settings_for_tests.h"

// The sanitizers' runtime, in the builds that link one, takes the handle its reports go to.
extern "C" [[gnu::weak]] void __sanitizer_set_report_fd(void* fd);

using namespace xel;

namespace {

int realStandardError = -1;
int nullDevice = -1;

// What the model follows: the settings that the defaulting rules read or write.
struct Model {
    std::uint8_t outputCode = codeSjis;
    std::uint8_t helpFirstMessage = 0;
    std::uint16_t jisKanjiIn = 0;
    std::uint16_t jisKanjiOut = 0;
    std::uint8_t inputFromStdin = 0;
    std::uint8_t outputToStdout = 0;
    std::uint8_t quiet = 0;
    std::uint8_t quieter = 0;
    bool outputChosen = false;  // /O or /O- was met
    bool dryRun = false;
    std::vector<int> files;
    bool rejected = false;
    std::string rejectedWord;
};

void setJis(Model& m, std::uint8_t inFinal, std::uint8_t inIntermediate, std::uint8_t outFinal,
            std::uint8_t outIntermediate) {
    m.outputCode = codeJis;
    m.jisKanjiIn = escapeWord(inIntermediate, inFinal);
    m.jisKanjiOut = escapeWord(outIntermediate, outFinal);
}

// TH1 to TH64, without a leading zero: the thread count, which the model does not follow further.
bool isThreadCount(std::string_view name) {
    if (name.size() < 3 || name.size() > 4 || name.substr(0, 2) != "TH" || name[2] == '0') return false;
    unsigned count = 0;
    for (const char digit : name.substr(2)) {
        if (digit < '0' || digit > '9') return false;
        count = count * 10 + static_cast<unsigned>(digit - '0');
    }
    return count <= 64;
}

// Applies a name from the option table; false for a name that is not in it.
bool applyName(Model& m, std::string_view name) {
    if (isThreadCount(name)) return true;
    static constexpr std::string_view otherNames[] = {"IS", "IE", "IJ", "IW", "IA", "M", "U",    "MA", "N",  "L",
                                                      "L-", "T",  "T-", "7",  "8",  "P", "P-",   "Z",  "Z-", "R",
                                                      "R-", "D0", "D1", "D2", "D3", "C", "IW16", "JF", "JF-"};
    if (name == "S")
        m.outputCode = codeSjis;
    else if (name == "E")
        m.outputCode = codeEuc;
    else if (name == "W" || name == "WB")
        m.outputCode = codeUtf8;
    else if (name == "W16")
        m.outputCode = codeUtf16Little;
    else if (name == "W16B")
        m.outputCode = codeUtf16Big;
    else if (name == "J")
        setJis(m, 'B', '$', 'J', '(');
    else if (name == "OJ")
        setJis(m, '@', '$', 'J', '(');
    else if (name == "BJ")
        setJis(m, 'B', '$', 'B', '(');
    else if (name == "NJ")
        setJis(m, 'K', 0, 'H', 0);
    else if (name == "H" || name == "?") {
        m.outputCode = codeHelpRequested;
        m.helpFirstMessage = 6;
    } else if (name == "HELP") {
        m.outputCode = codeHelpRequested;
        m.helpFirstMessage = messageDetailedHelp;
    } else if (name == "O") {
        m.outputToStdout = 1;
        m.outputChosen = true;
    } else if (name == "O-") {
        m.outputToStdout = 0;
        m.outputChosen = true;
    } else if (name == "G")
        m.dryRun = true;
    else if (name == "I")
        m.inputFromStdin = 1;
    else if (name == "I-")
        m.inputFromStdin = 0;
    else if (name == "Q")
        m.quiet = 1;
    else if (name == "QQ")
        m.quiet = m.quieter = 1;
    else if (name == "Q-")
        m.quiet = m.quieter = 0;
    else {
        for (std::string_view other : otherNames) {
            if (name == other) return true;
        }
        return false;
    }
    return true;
}

std::vector<std::string_view> environmentWords(std::string_view value) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && static_cast<std::uint8_t>(value[i]) <= 0x20) ++i;
        const std::size_t start = i;
        while (i < value.size() && static_cast<std::uint8_t>(value[i]) > 0x20) ++i;
        if (i > start) words.push_back(value.substr(start, i - start));
    }
    return words;
}

// A first "/" and a further "/" later: an absolute path, unless the part between them is an option
// name and no directory of that name exists (options written together, as in /W/U).
bool isAbsolutePath(std::string_view word, const ShortString& working) {
    if (word.size() <= 1 || word[0] != '/') return false;
    const std::size_t second = word.find('/', 1);
    if (second == word.npos) return false;
    Model scratch;
    if (second >= working.length || !applyName(scratch, working.view().substr(1, second - 1))) return true;
    struct stat status {};
    return stat(std::string(word.substr(0, second)).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Takes one word as the parser should; false when it is rejected.
bool takeWord(Model& m, std::string_view word, int position) {
    const ShortString typed = makeShortString(word);
    ShortString working = upperCaseSjis(typed);
    cutString(working, 79);
    const bool absolutePath = isAbsolutePath(word, working);
    if (working.length > 0 && (working.text[0] == '/' || working.text[0] == '-') && !absolutePath) {
        if (applyName(m, working.view().substr(1))) return true;
        m.rejected = true;
        m.rejectedWord = std::string(typed.view());
        return false;
    }
    if (position > 0) m.files.push_back(position);
    return true;
}

Model expectedParse(std::optional<std::string_view> xel, const std::vector<std::string>& words) {
    Model m;
    std::vector<std::string_view> fromEnvironment;
    if (xel) fromEnvironment = environmentWords(*xel);
    if (!words.empty() && words[0].size() == 2 && (words[0][0] == '/' || words[0][0] == '-') &&
        (words[0][1] == 'C' || words[0][1] == 'c')) {
        fromEnvironment.clear();
    }
    // Without /O or /O-, redirected standard output takes the text, except in a dry run, which
    // reports there what a run in place would do.
    const auto settleOutput = [](Model& model) {
        if (!model.outputChosen) model.outputToStdout = !model.dryRun && isDiskFile(standardOutput) ? 1 : 0;
    };
    for (std::string_view word : fromEnvironment) {
        if (!takeWord(m, word, 0)) {
            settleOutput(m);
            return m;
        }
    }
    bool onlyFileNames = false;  // after "--" on the command line
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (onlyFileNames) {
            m.files.push_back(static_cast<int>(i + 1));
            continue;
        }
        if (words[i] == "--") {
            onlyFileNames = true;
            continue;
        }
        if (!takeWord(m, words[i], static_cast<int>(i + 1))) {
            settleOutput(m);
            return m;
        }
    }
    settleOutput(m);
    if (m.dryRun) m.quiet = 1;
    if (m.files.empty() && isDiskFile(standardInput)) m.inputFromStdin = 1;
    if (m.inputFromStdin) m.outputToStdout = m.quiet = m.quieter = 1;
    if (m.files.empty() && !m.inputFromStdin && m.outputCode != codeHelpRequested) {
        m.outputCode = codeNothingToDo;
    }
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The parser writes the banner of a rejected option to handle 2. Only that write goes to
    // the null device; the sanitizers and libFuzzer keep reporting to the real standard error.
    realStandardError = dup(2);
    nullDevice = open("/dev/null", O_WRONLY);
    if (__sanitizer_set_report_fd != nullptr) {
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(realStandardError)));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool xelSet = (data[0] & 1) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t zero = rest.find('\0', start);
        pieces.emplace_back(rest.substr(start, zero == rest.npos ? rest.npos : zero - start));
        if (zero == rest.npos) break;
        start = zero + 1;
    }
    std::optional<std::string_view> xel;
    if (xelSet) xel = pieces[0];
    std::vector<std::string> words(pieces.begin() + 1, pieces.end());

    if (xel) {
        setenv("XEL", pieces[0].c_str(), 1);
    } else {
        unsetenv("XEL");
    }
    std::vector<char*> argv;
    std::string programName = "xel";
    argv.push_back(programName.data());
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    recordCommandLine(static_cast<int>(argv.size() - 1), argv.data());

    settingsForTests() = RunSettings{};
    FileArgumentList fileArguments;
    std::optional<RunEnd> ended;
    dup2(nullDevice, 2);
    try {
        fileArguments = parseOptions();
    } catch (const RunEnd& end) {
        ended = end;
    }
    dup2(realStandardError, 2);

    const Model m = expectedParse(xel, words);
    if (m.rejected) {
        FUZZ_CHECK(ended && ended->exitCode == 255 && ended->isError, "an invalid option did not end the run with 255");
        FUZZ_CHECK(ended->rejectedWord.view() == m.rejectedWord, "the rejected word is not quoted as typed");
    } else {
        FUZZ_CHECK(!ended, "valid words ended the run with %d", ended ? ended->exitCode : 0);
        FUZZ_CHECK(fileArguments.positions == m.files, "file arguments: %zu listed, %zu expected",
                   fileArguments.positions.size(), m.files.size());
    }
    FUZZ_CHECK(runSettings.outputCode == m.outputCode, "outputCode %u, expected %u", runSettings.outputCode,
               m.outputCode);
    if (m.outputCode == codeHelpRequested) {
        FUZZ_CHECK(runSettings.helpFirstMessage == m.helpFirstMessage, "help page %u, expected %u",
                   runSettings.helpFirstMessage, m.helpFirstMessage);
    }
    if (m.outputCode == codeJis) {
        FUZZ_CHECK(runSettings.jisKanjiIn == m.jisKanjiIn && runSettings.jisKanjiOut == m.jisKanjiOut,
                   "escape pair %04X %04X, expected %04X %04X", runSettings.jisKanjiIn, runSettings.jisKanjiOut,
                   m.jisKanjiIn, m.jisKanjiOut);
    }
    FUZZ_CHECK(runSettings.inputFromStdin == m.inputFromStdin, "inputFromStdin %u, expected %u",
               runSettings.inputFromStdin, m.inputFromStdin);
    FUZZ_CHECK(runSettings.outputToStdout == m.outputToStdout, "outputToStdout %u, expected %u",
               runSettings.outputToStdout, m.outputToStdout);
    FUZZ_CHECK(runSettings.quiet == m.quiet && runSettings.quieter == m.quieter, "quiet %u quieter %u, expected %u %u",
               runSettings.quiet, runSettings.quieter, m.quiet, m.quieter);
    return 0;
}
