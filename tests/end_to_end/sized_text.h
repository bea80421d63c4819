// Shift-JIS text of an exact size whose lines start with 亜 (and name the text, where a name is
// given), and its EUC form, which is as long.
#pragma once
#include <cstddef>
#include <string>

namespace xel::e2e {

struct Text {
    std::string sjis;
    std::string euc;
};

inline Text textOfSize(std::size_t size, const std::string& name = "") {
    Text text;
    const std::string named = name.empty() ? "" : " " + name;
    for (std::size_t line = 0;; ++line) {
        const std::string tail = named + " line " + std::to_string(line) + "\n";
        if (text.sjis.size() + 2 + tail.size() > size) break;
        text.sjis += "\x88\x9f" + tail;
        text.euc += "\xb0\xa1" + tail;
    }
    const std::string padding(size - text.sjis.size(), '.');
    text.sjis += padding;
    text.euc += padding;
    return text;
}

}  // namespace xel::e2e
