/*
 * Turns a pending interrupt into a thrown RunEnd unless a flag in reportState defers it.
 */
#include "report/safe_points.h"

#include "platform/error_codes.h"
#include "platform/interrupts.h"
#include "report/report_state.h"
#include "report/run_end.h"

namespace xel {

void checkInterrupt() {
    if (isInterruptPending() && !reportState.terminationBegun && !reportState.interruptsHeld) {
        endRun(exitInterrupted);
    }
}

void holdInterrupts(bool held) { reportState.interruptsHeld = held; }

// Called first in reportError, so that writing the error line cannot throw for an interrupt.
void beginTermination() { reportState.terminationBegun = true; }

}  // namespace xel
