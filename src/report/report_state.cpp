/*
 * Defines the one report record; a reset restores its default values.
 */
#include "report/report_state.h"

namespace xel {

ReportState reportState;

void resetReportStateForTests() { reportState = ReportState{}; }

}  // namespace xel
