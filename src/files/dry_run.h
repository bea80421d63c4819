// The dry run (/G): every file goes through the expansion, the analysis and the conversion of a
// real run with the same options, into a sink that writes nothing, and the checks the real run's
// output would meet; instead of a status line it gets one line on standard output for scripts,
// four fields separated by tabs:
//
//     path    code    newline    action
//
// path: the path as found (standard input is "-"); code: the input code found (Shift-JIS, EUC,
// JIS, UTF-8, Ascii when none was found, Binary, Unknown when it cannot be identified), or "-"
// when the file was left alone before it was read; newline: the first newline of the first
// block (CR LF, LF, CR, none), or "-"; action: "convert", or the reason of the Skipped line.
// Nothing is written to any file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace xel {

struct FileConversion;  // convert/file_conversion.h
struct FileEntry;       // files/current_file.h

inline constexpr std::uint8_t dryRunConverts = 0;  // the reason of a file that would be converted

// The first newline of a file's first block (0 none, 1 CR LF, 2 LF, 3 CR; of UTF-16 text in its
// units), once the UTF-16 and binary tests have looked at the block: the analysis keeps it in
// the file's FileState (firstNewline) for every file, binary or not.
int firstNewlineOf(const FileConversion& file, const std::uint8_t* firstBlock, std::uint32_t count);
// The same of the first count bytes of a first block; continued: more of the block may follow, so
// a CR at their end decides nothing (a pipe's first block as it arrives).
int firstNewlineIn(const FileConversion& file, const std::uint8_t* firstBlock, std::uint32_t count, bool continued);
// The line of the current file (entry as for processFile), with the code its analysis found,
// once its end is known: reason is the
// message of its skip reason, or dryRunConverts; newline the first newline of its first block
// (its FileState's firstNewline).
void reportAnalysedFile(const FileConversion& file, const FileEntry* entry, std::uint8_t reason, int newline);
// The line of a file left alone with reason before anything of it was read.
void reportUnreadFile(const FileEntry* entry, std::uint8_t reason);
// The line of a parameter without a wildcard that named nothing, shown as typed.
void reportNamedNothing(std::string_view typed, std::uint8_t reason);
// The line of standard input at a terminal, which a real run would convert as it is typed; a
// dry run reads nothing from it.
void reportStandardInputStream();

// The name of an input code in the line; a binary file is "Binary" whatever its code.
std::string_view dryRunCodeName(std::uint8_t inputCode, bool binary);
// The name of a newline kind (0 none, 1 CR LF, 2 LF, 3 CR).
std::string_view dryRunNewlineName(int kind);
// One line: the path with backslash, tab, line breaks and other control bytes escaped, and the
// three other fields, each after a tab.
std::string dryRunLine(std::string_view path, std::string_view code, std::string_view newline, std::string_view action);

}  // namespace xel
