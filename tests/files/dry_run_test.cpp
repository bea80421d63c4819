#include "files/dry_run.h"

#include <gtest/gtest.h>

#include "driver/run_settings.h"

namespace xel {
namespace {

TEST(DryRunLine, CodeAndNewlineNames) {
    struct Case {
        std::uint8_t code;
        bool binary;
        std::string_view name;
    } cases[] = {
        {codeUndetermined, false, "Ascii"},
        {codeSjis, false, "Shift-JIS"},
        {codeEuc, false, "EUC"},
        {codeJis, false, "JIS"},
        {codeUtf8, false, "UTF-8"},
        {codeUnidentified, false, "Unknown"},
        {codeSjis, true, "Binary"},
        {codeUndetermined, true, "Binary"},
    };
    for (const Case& c : cases) EXPECT_EQ(dryRunCodeName(c.code, c.binary), c.name) << int(c.code);
    EXPECT_EQ(dryRunNewlineName(0), "none");
    EXPECT_EQ(dryRunNewlineName(1), "CR LF");
    EXPECT_EQ(dryRunNewlineName(2), "LF");
    EXPECT_EQ(dryRunNewlineName(3), "CR");
}

// Tabs separate the fields and a line break ends the line, so the path holds neither; a
// backslash is doubled so that every escape reads back one way.
TEST(DryRunLine, PathEscapes) {
    struct Case {
        std::string path, line;
    } cases[] = {
        {"notes/memo.txt", "notes/memo.txt\tEUC\tLF\tconvert\n"},
        {"a b\tc\nd\re", "a b\\tc\\nd\\re\tEUC\tLF\tconvert\n"},
        {"back\\slash", "back\\\\slash\tEUC\tLF\tconvert\n"},
        {std::string("\x1b]0;x\x07\x7f\x00", 8), "\\x1b]0;x\\x07\\x7f\\x00\tEUC\tLF\tconvert\n"},
        {"\xe3\x83\xa1\xe3\x83\xa2\x95\x5c", "\xe3\x83\xa1\xe3\x83\xa2\x95\\\\\tEUC\tLF\tconvert\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(dryRunLine(c.path, "EUC", "LF", "convert"), c.line);
}

}  // namespace
}  // namespace xel
