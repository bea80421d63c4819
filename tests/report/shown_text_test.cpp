// What a terminal is sent of a name or a rejected word: no control character, C0 or C1, gets
// through; everything else, Shift-JIS and UTF-8 text alike, is left as it is.
#include "report/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace xel {
namespace {

TEST(ShownText, ControlCharactersBecomeOneQuestionMarkEach) {
    struct Case {
        std::string in, shown;
    } cases[] = {
        {"a\x1b]0;T\x07.txt", "a?]0;T?.txt"},
        {std::string("\x00\x1f\x20\x7f\x7e", 5), "?? ?~"},
        {"\xc2\x9b"
         "31m",
         "?31m"},                    // CSI as one character
        {"\xc2\x80\xc2\x9f", "??"},  // the first and last C1 controls
        {"\xc2\x9d"
         "0;T\xc2\x9c",
         "?0;T?"},                              // OSC ... ST
        {"\xc2\xa0\xc2\x7f", "\xc2\xa0\xc2?"},  // no-break space stays; C2 before a C0 control
        {"\xc3\x9b\x9b", "\xc3\x9b\x9b"},       // only C2 leads a C1 control
        {"\xc2\xc2\x9b", "\xc2?"},
        {"x\xc2", "x\xc2"},                                        // a lead at the end has no control after it
        {"\x82\xa0\x83\x9b\x88\x9f", "\x82\xa0\x83\x9b\x88\x9f"},  // Shift-JIS text
        {"\xe3\x81\x82.txt", "\xe3\x81\x82.txt"},                  // UTF-8 text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withControlsMasked(makeShortString(c.in)).view(), c.shown) << c.in;
    }
}

TEST(ShownText, AControlInTheLastTwoBytesOfAFullString) {
    const std::string text = std::string(253, 'a') + "\xc2\x9b";
    const ShortString shown = withControlsMasked(makeShortString(text));
    EXPECT_EQ(shown.view(), std::string(253, 'a') + "?");
}

}  // namespace
}  // namespace xel
