/*
 * Turns a recorded interrupt into a thrown RunEnd, unless one of two flags shared by these
 * functions forbids it.
 */
#include "report/safe_points.h"

#include "platform/error_codes.h"
#include "platform/interrupts.h"
#include "report/run_end.h"

namespace xel {

namespace {
// Keeps the error line, itself console output, from throwing again during termination.
bool terminationBegun = false;
bool interruptsHeld = false;
}  // namespace

void checkInterrupt() {
    if (isInterruptPending() && !terminationBegun && !interruptsHeld) endRun(exitInterrupted);
}

void holdInterrupts(bool held) { interruptsHeld = held; }

void beginTermination() { terminationBegun = true; }

void resetSafePoints() {
    terminationBegun = false;
    interruptsHeld = false;
}

}  // namespace xel
