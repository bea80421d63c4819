// Ctrl-Break: SIGINT, SIGTERM and SIGHUP. While checking is off (the whole run) the handler only
// records the interrupt; the run acts on it at safe points through checkInterrupt.
#pragma once

namespace xel {

bool breakCheckingState();             // on or off
void setBreakChecking(bool on);        // on: an interrupt ends the process at once (255)
bool isInterruptPending();
// At a safe point: when an interrupt was recorded, end the run with 255 and no message.
void checkInterrupt();
// While held, safe points leave a recorded interrupt for later: a line that reports work already
// done is written whole before the run ends.
void holdInterrupts(bool held);
// From the termination step on, interrupts are no longer acted on at safe points.
void beginTermination();
// Ignores SIGPIPE so that writes report a reader that has gone, and SIGXFSZ so that a write
// past the file-size limit is a short write; installs the handlers.
void installInterruptHandlers();

}  // namespace xel
