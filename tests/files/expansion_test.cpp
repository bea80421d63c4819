// The Shift-JIS aware path split: where the directory part of an argument ends.
#include "files/expansion.h"

#include <gtest/gtest.h>

#include <string>

namespace xel {
namespace {

TEST(SplitPath, FindsTheDirectoryNameAndExtension) {
    const std::string longDirectory = std::string(70, 'D') + "\\";
    const struct {
        std::string path, directory, name, extension;
    } table[] = {
        {"MEMO.TXT", "", "MEMO", ".TXT"},
        {"DOC\\*.TXT", "DOC\\", "*", ".TXT"},
        {"A:*.TXT", "A:", "*", ".TXT"},
        {"A:\\DOC\\MEMO", "A:\\DOC\\", "MEMO", ""},
        {"SUB/X.C", "SUB/", "X", ".C"},
        {"/DATA/SUB\\MEMO.TXT", "/DATA/SUB\\", "MEMO", ".TXT"},
        {"SUB/", "SUB/", "", ""},
        {"..\\A.B.C", "..\\", "A", ".B.C"},
        {"LONGFILENAME.TEXT", "", "LONGFILE", ".TEX"},
        {"", "", "", ""},
        // 0x95 0x5C is one double-byte character whose second byte is the byte of "\".
        {"\x95\x5C\\A.TXT", "\x95\x5C\\", "A", ".TXT"},
        {"\x95\x5C"
         "A.TXT",
         "",
         "\x95\x5C"
         "A",
         ".TXT"},
        {"D\\\x95\x5C", "D\\", "\x95\x5C", ""},
        // "/" is never a second byte: after a lead byte it still separates.
        {"\x95/A.TXT", "\x95/", "A", ".TXT"},
        // A lead byte in the last position stands alone.
        {"SUB\\AB\x95", "SUB\\", "AB\x95", ""},
        {longDirectory + "X.TXT", std::string(67, 'D'), "X", ".TXT"},
    };
    for (const auto& row : table) {
        const PathParts parts = splitPath(makeShortString(row.path));
        EXPECT_EQ(parts.directory.view(), row.directory) << row.path;
        EXPECT_EQ(parts.name.view(), row.name) << row.path;
        EXPECT_EQ(parts.extension.view(), row.extension) << row.path;
    }
}

}  // namespace
}  // namespace xel
