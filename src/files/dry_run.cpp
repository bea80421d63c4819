// The dry run's report: one line per file on standard output, written as soon as the file's
// verdict is known. Its reader leaving (as under "| head") ends the run normally; any other
// refusal ends it with the error, as for converted text.
#include "files/dry_run.h"

#include "convert/file_conversion.h"
#include "detect/binary_and_newline.h"
#include "detect/utf16_text.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/current_file.h"
#include "files/input_output.h"
#include "files/pipeline.h"
#include "platform/error_codes.h"
#include "platform/file_services.h"
#include "platform/handles.h"
#include "report/messages.h"
#include "report/run_end.h"

namespace xel {

namespace {

// The names are held as characters rather than as pointers to them, so the tables below stay in
// read-only data with nothing for the loader to fill in.
constexpr char notLookedAt[] = "-";
constexpr std::string_view standardInputPath = "-";
constexpr std::string_view convertAction = "convert";

struct CodeName {
    std::uint8_t code;
    char name[10];
};

// Every input code the analysis can leave, by name; "Binary" comes from the binary test.
constexpr CodeName codeNames[] = {
    {codeUndetermined, "Ascii"},
    {codeSjis, "Shift-JIS"},
    {codeEuc, "EUC"},
    {codeJis, "JIS"},
    {codeUnidentified, "Unknown"},
    {codeUtf8, "UTF-8"},
    {codeUtf16Little, "UTF-16LE"},
    {codeUtf16Big, "UTF-16BE"},
};

constexpr char newlineNames[][6] = {"none", "CR LF", "LF", "CR"};

// Works byte by byte, so that a path can hold neither a raw tab nor a line break and the line
// always splits into four fields. The backslash is doubled to keep a real one apart from an
// escape. Other bytes from 0x80 up pass unchanged, except the pair tested below.
void appendEscaped(std::string& line, std::string_view path) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    // Takes an unsigned char so that the shift yields an index of 0 to 15: 0x1B becomes \x1b.
    auto appendHex = [&line](unsigned char b) {
        line += "\\x";
        line += hexDigits[b >> 4];
        line += hexDigits[b & 0x0F];
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto b = static_cast<unsigned char>(path[i]);
        if (b == '\\') {
            line += "\\\\";
        } else if (b == '\t') {
            line += "\\t";
        } else if (b == '\n') {
            line += "\\n";
        } else if (b == '\r') {
            line += "\\r";
        } else if (b < 0x20 || b == 0x7F) {
            appendHex(b);
        } else if (b == 0xC2 && i + 1 < path.size() && static_cast<unsigned char>(path[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(path[i + 1]) <= 0x9F) {
            // A C1 control in UTF-8 form (U+0080-U+009F), which a terminal would obey.
            appendHex(b);
            // The increment consumes the second byte here, or the next pass would copy it raw: C2
            // 85 becomes \xc2\x85.
            appendHex(static_cast<unsigned char>(path[++i]));
        } else {
            line += path[i];
        }
    }
}

std::string_view pathOf(const FileEntry* entry) {
    if (entry == standardInputEntry) return standardInputPath;
    return entry->hostPath;
}

void writeLine(const std::string& line) {
    // On a POSIX host, a descriptor that was closed at the start can be given to a file opened
    // later, and the line would land in that file.
    if (wasMissingAtStart(standardOutput)) failWith(errorInvalidHandle);
    std::uint32_t done = 0;
    // A write may take only part of the line, so the rest is offered again from where it stopped.
    while (done < line.size()) {
        std::uint32_t moved = 0;
        bool readerGone = false;
        const DosError error = writeHandle(standardOutput, line.data() + done,
                                           static_cast<std::uint32_t>(line.size() - done), moved, readerGone);
        if (error != noError) failWith(error);
        // Tested before the zero count, so that a reader that left is not reported as a full disk.
        if (readerGone) endRun(0);
        if (moved == 0) failWith(errorDiskFull);
        done += moved;
    }
}

void report(const FileEntry* entry, std::string_view code, std::string_view newline, std::uint8_t reason) {
    const ShortString reasonText = messageText(reason);
    const std::string_view action = reason == dryRunConverts ? convertAction : reasonText.view();
    writeLine(dryRunLine(pathOf(entry), code, newline, action));
}

}  // namespace

std::string_view dryRunCodeName(std::uint8_t inputCode, bool binary) {
    if (binary) return "Binary";
    for (const CodeName& known : codeNames) {
        if (known.code == inputCode) return known.name;
    }
    return "Unknown";
}

std::string_view dryRunNewlineName(int kind) { return kind >= 0 && kind <= 3 ? newlineNames[kind] : notLookedAt; }

std::string dryRunLine(std::string_view path, std::string_view code, std::string_view newline,
                       std::string_view action) {
    std::string line;
    appendEscaped(line, path);
    // Only the path is escaped; a whole line reads a.txt, tab, EUC, tab, LF, tab, convert.
    for (const std::string_view field : {code, newline, action}) {
        line += '\t';
        line += field;
    }
    line += '\n';
    return line;
}

int firstNewlineOf(const FileConversion& file, const std::uint8_t* firstBlock, std::uint32_t count) {
    return firstNewlineIn(file, firstBlock, count, count == blockSize);
}

int firstNewlineIn(const FileConversion& file, const std::uint8_t* firstBlock, std::uint32_t count, bool continued) {
    const std::uint8_t code = file.inputCode;
    if (isUtf16Code(code) && !file.isBinary) return detectUtf16Newline(code, firstBlock, count, continued);
    return detectNewline(firstBlock, count, continued);
}

void reportAnalysedFile(const FileConversion& file, const FileEntry* entry, std::uint8_t reason, int newline) {
    report(entry, dryRunCodeName(file.inputCode, file.isBinary), dryRunNewlineName(newline), reason);
}

void reportUnreadFile(const FileEntry* entry, std::uint8_t reason) { report(entry, notLookedAt, notLookedAt, reason); }

void reportNamedNothing(std::string_view typed, std::uint8_t reason) {
    const ShortString reasonText = messageText(reason);
    writeLine(dryRunLine(typed, notLookedAt, notLookedAt, reasonText.view()));
}

void reportStandardInputStream() { report(standardInputEntry, notLookedAt, notLookedAt, dryRunConverts); }

}  // namespace xel
