// Every test of the program library starts as a run starts: the run-wide state of the report
// and safe-point code is reset before each test, so that what one test leaves behind (a
// termination begun, a status line still open) cannot change what a later one sees, in
// whatever order the tests run.
#include <gtest/gtest.h>

#include "report/safe_points.h"
#include "files/current_file.h"
#include "report/status_lines.h"

namespace xel::testing {
namespace {

class FreshRunState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        resetSafePoints();
        currentFile.statusLineDone = true;
        currentFile.statusLine = ShortString{};
        currentFile.codeSuffix = ShortString{};
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRunState);
    return true;
}();

}  // namespace
}  // namespace xel::testing
