#include "driver/options.h"

#include <iterator>
#include <string_view>
#include <utility>

#include "convert/jis_output.h"
#include "detect/byte_classes.h"
#include "driver/handle_probes.h"
#include "driver/run_settings.h"
#include "files/expansion.h"
#include "platform/directory_search.h"
#include "platform/environment.h"
#include "platform/error_codes.h"
#include "report/messages.h"
#include "report/run_end.h"
#include "report/status_lines.h"

namespace xel {

namespace {

constexpr std::uint8_t workingCopyLimit = 79;
constexpr std::string_view endOfOptions = "--";
// outputToStdout until the words are taken: neither /O nor /O- has been met.
constexpr std::uint8_t outputNotChosen = 2;

// Words are maximal runs of bytes above 20h; every byte from 01h to 20h separates them.
constexpr bool isWordByte(unsigned char b) { return b > 0x20; }

std::string_view environmentText() { return environmentValue("XEL").value_or(std::string_view{}); }

struct OptionAction {
    std::string_view name;
    void (*apply)();
};

// The last code option wins: /W, /S, /E or a JIS option after /WB writes no mark.
void setOutput(KanjiCode code) {
    runSettings.outputCode = code;
    runSettings.utf8ByteOrderMark = 0;
}

void setJis(std::uint16_t kanjiIn, std::uint16_t kanjiOut) {
    setOutput(codeJis);
    runSettings.jisKanjiIn = kanjiIn;
    runSettings.jisKanjiOut = kanjiOut;
}

void forceInput(KanjiCode code) {
    runSettings.inputCodeForced = 1;
    runSettings.inputCode = code;
}

void requestHelp(std::uint8_t firstMessage) {
    runSettings.outputCode = codeHelpRequested;
    runSettings.helpFirstMessage = firstMessage;
}

constexpr std::uint16_t newJisIn = escapeWord('$', 'B');
constexpr std::uint16_t oldJisIn = escapeWord('$', '@');
constexpr std::uint16_t romanOut = escapeWord('(', 'J');
constexpr std::uint16_t asciiOut = escapeWord('(', 'B');
constexpr std::uint16_t necJisIn = escapeWord(0, 'K');
constexpr std::uint16_t necJisOut = escapeWord(0, 'H');

// Every option name after its "/" or "-", in upper case. There are no abbreviations.
constexpr OptionAction optionTable[] = {
    {"S", [] { setOutput(codeSjis); }},
    {"E", [] { setOutput(codeEuc); }},
    {"J", [] { setJis(newJisIn, romanOut); }},
    {"OJ", [] { setJis(oldJisIn, romanOut); }},
    {"BJ", [] { setJis(newJisIn, asciiOut); }},
    {"NJ", [] { setJis(necJisIn, necJisOut); }},
    {"W", [] { setOutput(codeUtf8); }},
    {"WB",
     [] {
         setOutput(codeUtf8);
         runSettings.utf8ByteOrderMark = 1;
     }},
    {"W16", [] { setOutput(codeUtf16Little); }},
    {"W16B", [] { setOutput(codeUtf16Big); }},
    {"IS", [] { forceInput(codeSjis); }},
    {"IE", [] { forceInput(codeEuc); }},
    {"IJ", [] { forceInput(codeJis); }},
    {"IW", [] { forceInput(codeUtf8); }},
    // The byte order comes from each file's byte order mark (little-endian without one).
    {"IW16", [] { forceInput(codeUtf16Little); }},
    {"IA",
     [] {
         runSettings.inputCodeForced = 0;
         runSettings.inputCode = inputCodeAutomatic;
     }},
    {"O", [] { runSettings.outputToStdout = 1; }},
    {"O-", [] { runSettings.outputToStdout = 0; }},
    {"I", [] { runSettings.inputFromStdin = 1; }},
    {"I-", [] { runSettings.inputFromStdin = 0; }},
    {"M", [] { runSettings.newlineMode = newlineCrLf; }},
    {"U", [] { runSettings.newlineMode = newlineLf; }},
    {"MA", [] { runSettings.newlineMode = newlineCr; }},
    {"N", [] { runSettings.newlineMode = newlineNone; }},
    {"L", [] { runSettings.newlineAlways = 1; }},
    {"L-", [] { runSettings.newlineAlways = 0; }},
    {"T", [] { runSettings.useTempFile = 1; }},
    {"T-", [] { runSettings.useTempFile = 0; }},
    {"7", [] { runSettings.sevenBit = 1; }},
    {"8", [] { runSettings.sevenBit = 0; }},
    {"P", [] { runSettings.preserveTimestamp = 1; }},
    {"P-", [] { runSettings.preserveTimestamp = 0; }},
    {"Z", [] { runSettings.removeCtrlZ = 1; }},
    {"Z-", [] { runSettings.removeCtrlZ = 0; }},
    {"R", [] { runSettings.replaceUnconvertible = 1; }},
    {"R-", [] { runSettings.replaceUnconvertible = 0; }},
    {"JF", [] { runSettings.jisForms = 1; }},
    {"JF-", [] { runSettings.jisForms = 0; }},
    {"Q", [] { runSettings.quiet = 1; }},
    {"QQ",
     [] {
         runSettings.quiet = 1;
         runSettings.quieter = 1;
     }},
    {"Q-",
     [] {
         runSettings.quiet = 0;
         runSettings.quieter = 0;
     }},
    {"D0", [] { runSettings.displayMode = 0; }},
    {"D1", [] { runSettings.displayMode = 1; }},
    {"D2", [] { runSettings.displayMode = 2; }},
    {"D3", [] { runSettings.displayMode = 3; }},
    {"G", [] { runSettings.dryRun = 1; }},
    {"H", [] { requestHelp(messageShortHelp); }},
    {"?", [] { requestHelp(messageShortHelp); }},
    {"HELP", [] { requestHelp(messageDetailedHelp); }},
    {"C", [] {}},
};

// Calls visit with each entry of the table in order, until one returns true. Each entry is read
// at compile time into a constant, so the names compare as constants and each action is a direct
// call; the table is never kept as data (pointers in it would be data the loader writes).
template <std::size_t index, class Visit>
bool visitOption(Visit& visit) {
    constexpr OptionAction option = optionTable[index];
    return visit(option);
}
template <class Visit, std::size_t... index>
bool anyOptionOf(Visit& visit, std::index_sequence<index...>) {
    return (visitOption<index>(visit) || ...);
}
template <class Visit>
bool anyOption(Visit visit) {
    return anyOptionOf(visit, std::make_index_sequence<std::size(optionTable)>{});
}

// Where the next word of a text starts and ends, from a place in it onwards; the words are
// found in one pass by carrying the place from word to word. An empty word: no more words.
std::string_view nextWord(std::string_view text, std::size_t& place) {
    while (place < text.size() && !isWordByte(static_cast<unsigned char>(text[place]))) ++place;
    const std::size_t start = place;
    while (place < text.size() && isWordByte(static_cast<unsigned char>(text[place]))) ++place;
    return text.substr(start, place - start);
}

// The count of a thread word, TH1 to TH64, written without a leading zero so that each count has
// one word; 0 when name is no such word.
unsigned threadCountOf(std::string_view name) {
    constexpr std::string_view prefix = "TH";
    constexpr unsigned largest = 64;
    if (name.size() < 3 || name.size() > 4 || !name.starts_with(prefix) || name[2] == '0') return 0;
    unsigned count = 0;
    for (const char digit : name.substr(prefix.size())) {
        if (digit < '0' || digit > '9') return 0;
        count = count * 10 + static_cast<unsigned>(digit - '0');
    }
    return count > largest ? 0 : count;
}

// Whether name (upper case, after its "/" or "-") is an option name.
bool isOptionName(std::string_view name) {
    if (threadCountOf(name) != 0) return true;
    return anyOption([name](const OptionAction& option) { return option.name == name; });
}

// An absolute path such as /data/memo.txt: a first "/" and a further "/" later. No option name
// holds a "/", so such a word is a file name, except where it is options written together as
// DOS users write them (/W/U, /E/S): a word whose part between the first two "/" is an option
// name, where no directory of that name exists, is an option word, which the options reject.
bool isAbsolutePath(std::string_view word, const ShortString& workingCopy) {
    if (word.size() <= 1 || word[0] != '/') return false;
    const std::size_t second = word.find('/', 1);
    if (second == std::string_view::npos) return false;
    if (second >= workingCopy.length || !isOptionName(workingCopy.view().substr(1, second - 1))) return true;
    return findsDirectory(std::string(word.substr(0, second)), foldedName);
}

bool isOptionWord(std::string_view word, const ShortString& workingCopy) {
    if (workingCopy.length == 0) return false;
    const char first = workingCopy.text[0];
    return (first == '/' || first == '-') && !isAbsolutePath(word, workingCopy);
}

// TH1 to TH64, the number of threads that convert a large file.
bool applyThreadCount(std::string_view name) {
    const unsigned count = threadCountOf(name);
    if (count == 0) return false;
    runSettings.threadCount = static_cast<std::uint8_t>(count);
    return true;
}

void applyOption(const ShortString& workingCopy) {
    const std::string_view name = workingCopy.view().substr(1);
    if (applyThreadCount(name)) return;
    const bool applied = anyOption([name](const OptionAction& option) {
        if (option.name != name) return false;
        option.apply();
        return true;
    });
    if (!applied) rejectOption();
}

bool isSwitchC(std::string_view parameter) {
    return parameter.size() == 2 && (parameter[0] == '/' || parameter[0] == '-') &&
           (parameter[1] == 'C' || parameter[1] == 'c');
}

// Takes one word: an option is applied at once, a file name from the command line is listed.
void takeWord(std::string_view word, int commandLinePosition) {
    currentArgument = makeShortString(word);
    ShortString workingCopy = upperCaseSjis(currentArgument);
    cutString(workingCopy, workingCopyLimit);
    if (isOptionWord(word, workingCopy)) {
        applyOption(workingCopy);
    } else if (commandLinePosition > 0) {
        fileArguments.positions.push_back(commandLinePosition);
    }
}

// Takes the command-line parameters in order; after "--" each one is a file name.
void takeCommandLineWords() {
    bool onlyFileNames = false;
    for (int position = 1; position <= commandLineCount(); ++position) {
        const std::string_view parameter = commandLineParameter(position);
        if (onlyFileNames) {
            fileArguments.positions.push_back(position);
        } else if (parameter == endOfOptions) {
            onlyFileNames = true;
        } else {
            takeWord(parameter, position);
        }
    }
}

// Standard output redirected to a file or a pipe means output to standard output, unless /O or
// /O- said otherwise. A dry run (/G) reports on standard output what a run in place would do, so
// there the redirection does not count (an explicit /O still does), and its report lines take
// the place of the status lines.
void settleOutput() {
    if (runSettings.outputToStdout == outputNotChosen) {
        runSettings.outputToStdout = !runSettings.dryRun && isDiskFile(standardOutput) ? 1 : 0;
    }
}

void settleOutputForDryRun() {
    settleOutput();
    if (runSettings.dryRun) runSettings.quiet = 1;
}

}  // namespace

CommandLineRequest findCommandLineRequest() {
    for (int position = 1; position <= commandLineCount(); ++position) {
        const std::string_view parameter = commandLineParameter(position);
        if (parameter == endOfOptions) break;
        if (parameter == "--help") return CommandLineRequest::help;
        if (parameter == "--version") return CommandLineRequest::version;
    }
    return CommandLineRequest::none;
}

// The count is as wide as the text, so no number of words can wrap it.
std::size_t countEnvironmentWords() {
    const std::string_view text = environmentText();
    std::size_t count = 0;
    for (std::size_t place = 0; !nextWord(text, place).empty();) ++count;
    return count;
}

// A word longer than 255 bytes keeps its first 255.
ShortString environmentWord(std::size_t number) {
    const std::string_view text = environmentText();
    std::string_view word;
    std::size_t place = 0;
    for (std::size_t seen = 0; seen < number; ++seen) {
        word = nextWord(text, place);
        if (word.empty()) break;
    }
    return makeShortString(word);
}

ShortString upperCaseSjis(const ShortString& text) {
    ShortString result = text;
    for (std::size_t i = 0; i < result.length; ++i) {
        const auto b = static_cast<std::uint8_t>(result.text[i]);
        if (isSjisLead(b)) {
            ++i;  // the byte after a lead byte stays as it is, whatever it is
        } else if (b >= 'a' && b <= 'z') {
            result.text[i] = static_cast<char>(b - 0x20);
        }
    }
    return result;
}

void rejectOption() {
    // The settings hold no undecided value when the run ends here; the display mode in force
    // decides how the rejected word is shown, as it does for names.
    settleOutput();
    resolveDisplayMode();
    printBanner();
    failWith(errorInvalidOption);
}

std::vector<std::string_view> optionNames() {
    std::vector<std::string_view> names{"THn"};
    anyOption([&names](const OptionAction& option) {
        names.push_back(option.name);
        return false;
    });
    return names;
}

void parseOptions() {
    std::size_t environmentWords = countEnvironmentWords();
    if (commandLineCount() >= 1 && isSwitchC(commandLineParameter(1))) environmentWords = 0;

    runSettings.outputToStdout = outputNotChosen;  // probed once the words are taken
    fileArguments.positions.clear();

    // One pass over the value: each word is found from where the one before it ended.
    const std::string_view text = environmentText();
    std::size_t place = 0;
    for (std::size_t taken = 0; taken < environmentWords; ++taken) {
        takeWord(nextWord(text, place), 0);
    }
    takeCommandLineWords();
    settleOutputForDryRun();

    if (fileArguments.positions.empty() && isDiskFile(standardInput)) runSettings.inputFromStdin = 1;
    if (runSettings.inputFromStdin) {
        runSettings.outputToStdout = 1;
        runSettings.quiet = 1;
        runSettings.quieter = 1;
    }
    if (fileArguments.positions.empty() && !runSettings.inputFromStdin && runSettings.outputCode != codeHelpRequested) {
        runSettings.outputCode = codeNothingToDo;
    }
}

}  // namespace xel
