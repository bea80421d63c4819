#include "platform/interrupts.h"

#include <csignal>
#include <unistd.h>

#include "platform/error_codes.h"

namespace xel {

namespace {

// The Ctrl-Break state and the interrupt it recorded. The handler reads and writes both, so each
// is a volatile sig_atomic_t.
struct BreakState {
    volatile std::sig_atomic_t checkingOn = 1;
    volatile std::sig_atomic_t interruptRecorded = 0;
};

BreakState breakState;

extern "C" void onInterrupt(int) {
    if (breakState.checkingOn) _exit(exitInterrupted);
    breakState.interruptRecorded = 1;
}

}  // namespace

bool breakCheckingState() { return breakState.checkingOn != 0; }

void setBreakChecking(bool on) { breakState.checkingOn = on ? 1 : 0; }

bool isInterruptPending() { return breakState.interruptRecorded != 0; }

void installInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked terminal read returns, so it can be acted on
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a reader that has gone shows as EPIPE on the write
    // A write past the file-size limit (ulimit -f) is then a short write, "Disk full.", instead
    // of a kill in the middle of a file.
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace xel
