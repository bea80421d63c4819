// Every test of the program library starts as a run starts: the run-wide state and the current
// file are reset before each test (startRunForTests), so that what one test leaves behind (a
// termination begun, a quiet mode lifted, a status line still open, a file noted as converted)
// cannot change what a later one sees, in whatever order the tests run.
#include <gtest/gtest.h>

#include "files/run_state.h"

namespace xel::testing {
namespace {

class FreshRunState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { startRunForTests(); }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRunState);
    return true;
}();

}  // namespace
}  // namespace xel::testing
