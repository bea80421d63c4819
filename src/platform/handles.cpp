#include "platform/handles.h"

#include <sys/stat.h>
#include <unistd.h>

namespace xel {

namespace {
constexpr std::uint16_t deviceIsConsoleInput = 0x01;
constexpr std::uint16_t deviceIsNull = 0x04;
}  // namespace

std::uint16_t deviceInformation(Handle handle) {
    struct stat status {};
    if (fstat(handle, &status) != 0) return 0;
    const bool isStandardHandle = handle >= standardInput && handle <= standardError;
    const bool isCharacter =
        isStandardHandle ? S_ISCHR(status.st_mode) : !S_ISREG(status.st_mode);
    if (!isCharacter) return 0;
    std::uint16_t information = deviceIsCharacter;
    if (S_ISCHR(status.st_mode) && isatty(handle)) {
        information |= deviceIsConsoleInput | deviceIsConsoleOutput;
    } else if (S_ISCHR(status.st_mode)) {
        information |= deviceIsNull;
    }
    return information;
}

}  // namespace xel
