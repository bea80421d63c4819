// Ctrl-Break: SIGINT, SIGTERM and SIGHUP. While checking is off (the whole run) the handler only
// records the interrupt; the run acts on it at its safe points (report/safe_points.h). The
// platform never ends the run itself: a wait that an interrupt cuts short returns
// errorInterrupted, and a read returns what it has.
#pragma once

namespace xel {

bool breakCheckingState();       // on or off
void setBreakChecking(bool on);  // on: an interrupt ends the process at once (255)
bool isInterruptPending();
// Ignores SIGPIPE so that writes report a reader that has gone, and SIGXFSZ so that a write
// past the file-size limit is a short write; installs the handlers.
void installInterruptHandlers();

}  // namespace xel
