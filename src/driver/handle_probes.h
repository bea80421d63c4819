// The two probes of a handle on which several decisions of a run rest.
#pragma once
#include "platform/handles.h"

namespace xel {

// Not a character device: a disk file, or a pipe (a pipe is a file, as under DOS). A failed
// query answers true.
bool isDiskFile(Handle handle);
// A character device that is the console. A failed query answers false.
bool isConsoleOutput(Handle handle);

}  // namespace xel
