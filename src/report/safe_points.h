// The safe points of a run: where an interrupt that the platform recorded ends the run, with
// exit status 255 and no message. Console output, the start of each file, each read of standard
// input from a device, a wait that an interrupt cut short and the end of the run are safe points.
#pragma once

namespace xel {

// At a safe point: when an interrupt was recorded, end the run with 255 and no message.
void checkInterrupt();
// While held, safe points leave a recorded interrupt for later: a line that reports work already
// done is written whole before the run ends.
void holdInterrupts(bool held);
// From the termination step on, interrupts are no longer acted on at safe points.
void beginTermination();

}  // namespace xel
