// What the report layer keeps for a run, in one record: the state of its safe points and the
// quiet modes the run has lifted. The settings are decided once by the options and never
// written after; what changes while the run goes is kept here. Read and written inside report/
// only, through safe_points.h and messages.h.
#pragma once

namespace xel {

struct ReportState {
    // The safe points (safe_points.h).
    bool terminationBegun = false;  // from the termination step on, interrupts wait
    bool interruptsHeld = false;    // a line that reports work done is being written whole
    // The quiet modes lifted (messages.h): the help pages and the usage are shown whatever /Q
    // and /QQ said, the error line whatever /Q said.
    bool quietLifted = false;
    bool quieterLifted = false;
};

extern ReportState reportState;

// Test seam: back to the state a run starts in, for a process that plays many runs
// (startRunForTests).
void resetReportStateForTests();

}  // namespace xel
