#include "platform/console.h"

#include <cerrno>
#include <unistd.h>

namespace xel {

void writeConsole(std::string_view text) {
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = write(2, next, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // standard error refused: nothing more can be shown
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace xel
