#include "driver/main_sequence.h"

#include <new>

#include "driver/handle_probes.h"
#include "driver/help.h"
#include "driver/options.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/dry_run.h"
#include "files/expansion.h"
#include "files/input_output.h"
#include "files/piped_input.h"
#include "files/pipeline.h"
#include "files/run_state.h"
#include "files/stream_mode.h"
#include "platform/environment.h"
#include "platform/error_codes.h"
#include "platform/handles.h"
#include "platform/interrupts.h"
#include "report/error_report.h"
#include "report/safe_points.h"

namespace xel {

namespace {

void runSteps() {
    installInterruptHandlers();
    // Console text goes straight to handle 2 and is written through: nothing to open here.
    answerCommandLineRequest(findCommandLineRequest());
    const FileArgumentList fileArguments = parseOptions();
    showHelpOrUsage();
    allocateBlockPool(runState.pool);
    if (runSettings.inputFromStdin && isPipeOrSocket(standardInput)) {
        convertPipedInput();  // read as it comes, with a disk file's verdict
    } else if (runSettings.inputFromStdin && isDiskFile(standardInput)) {
        processFile(standardInputEntry, ShortString{});
    } else if (runSettings.inputFromStdin && runSettings.dryRun) {
        reportStandardInputStream();  // nothing is read from a terminal
    } else if (runSettings.inputFromStdin) {
        runStreamMode();
    } else {
        expandArguments(fileArguments);
    }
    checkInterrupt();  // the end of the run is a safe point
}

}  // namespace

int runXel(int argumentCount, char** arguments) {
    openMissingStandardHandles();
    recordCommandLine(argumentCount, arguments);
    // Ctrl-Break checking is off while the run works, and as it was again once the run ends.
    const bool breakCheckingAtStart = breakCheckingState();
    if (breakCheckingAtStart) setBreakChecking(false);
    RunEnd end{0, false};
    try {
        runSteps();
    } catch (const RunEnd& early) {
        end = early;
    } catch (const std::bad_alloc&) {
        end = RunEnd{errorOutOfMemory, true};  // the few allocations outside the pool
    }
    // A run that ends early has left the file it was converting as it was: a temporary file it
    // had begun, whose name no later run would ever reuse, went as the file's scope ended.
    reportError(end, runState.statusLineOpen, breakCheckingAtStart);
    return end.exitCode;
}

}  // namespace xel
