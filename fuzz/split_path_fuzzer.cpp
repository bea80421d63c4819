// splitPath over any bytes. The directory is the path up to its last separator ("\", ":" or
// "/") outside a double-byte character, cut to 67; the name is what follows up to the first
// ".", cut to 8; the extension is the rest from that ".", cut to 4. "/" is never the second
// byte of a double-byte character, so a lead byte right before it stands alone.
#include <algorithm>
#include <string_view>

#include "detect/byte_classes.h"
#include "files/expansion.h"
#include "fuzz_check.h"
#include "report/short_string.h"

using namespace xel;

namespace {

std::size_t directoryLength(std::string_view path) {
    std::size_t mark = 0;
    std::size_t p = 0;
    while (p < path.size()) {
        const auto b = static_cast<std::uint8_t>(path[p]);
        if (isSjisLead(b) && !(p + 1 < path.size() && path[p + 1] == '/')) {
            p += 2;
            continue;
        }
        if (b == '\\' || b == ':' || b == '/') mark = p + 1;
        ++p;
    }
    return mark;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ShortString path = makeShortString(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string_view text = path.view();
    const PathParts parts = splitPath(path);

    const std::size_t mark = directoryLength(text);
    const std::string_view rest = text.substr(mark);
    const std::size_t point = rest.find('.');
    const std::string_view name = rest.substr(0, point);
    const std::string_view extension = point == std::string_view::npos ? std::string_view{} : rest.substr(point);

    FUZZ_CHECK(parts.directory.view() == text.substr(0, std::min<std::size_t>(mark, 67)),
               "directory of %u bytes, expected the first %zu of %zu", parts.directory.length,
               std::min<std::size_t>(mark, 67), text.size());
    FUZZ_CHECK(parts.name.view() == name.substr(0, 8), "name of %u bytes, expected %zu", parts.name.length,
               std::min<std::size_t>(name.size(), 8));
    FUZZ_CHECK(parts.extension.view() == extension.substr(0, 4), "extension of %u bytes, expected %zu",
               parts.extension.length, std::min<std::size_t>(extension.size(), 4));
    return 0;
}
