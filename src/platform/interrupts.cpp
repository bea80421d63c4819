#include "platform/interrupts.h"

#include <csignal>
#include <unistd.h>

#include "platform/error_codes.h"

namespace xel {

namespace {

volatile std::sig_atomic_t interruptRecorded = 0;
volatile std::sig_atomic_t checkingOn = 1;

extern "C" void onInterrupt(int) {
    if (checkingOn) _exit(exitInterrupted);
    interruptRecorded = 1;
}

}  // namespace

bool breakCheckingState() { return checkingOn != 0; }

void setBreakChecking(bool on) { checkingOn = on ? 1 : 0; }

bool isInterruptPending() { return interruptRecorded != 0; }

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
