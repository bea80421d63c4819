/*
 * Each probe queries deviceInformation afresh and decides by its flag bits alone; a console needs
 * both bits set.
 */
#include "driver/handle_probes.h"

namespace xel {

bool isDiskFile(Handle handle) { return (deviceInformation(handle) & deviceIsCharacter) == 0; }

bool isConsoleOutput(Handle handle) {
    const auto information = deviceInformation(handle);
    return (information & deviceIsCharacter) != 0 && (information & deviceIsConsoleOutput) != 0;
}

}  // namespace xel
