// Standard input from a device that never ends (/dev/zero, /dev/urandom) is converted piece by
// piece. Once the reader of standard output has gone, reading stops and the run ends normally at
// once, whether the refused write is the one after a piece or one that the conversion of a piece
// makes itself because its output outgrew a block.
#include <gtest/gtest.h>

#include <chrono>

#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

TEST(EndlessInput, ReadingStopsOnceTheReaderOfStandardOutputHasGone) {
    struct Case {
        const char* name;
        const char* device;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        // The output of each piece is as long as the piece: the write after the piece is refused.
        {"zero bytes to Shift-JIS", "/dev/zero", {"/I", "/S"}},
        // Half-width katakana double in EUC: a piece's output fills its block before the piece
        // ends, and the write of the full block is refused.
        {"random Shift-JIS to EUC", "/dev/urandom", {"/I", "/IS", "/E", "/R"}},
    };
    for (const Case& c : cases) {
        for (const std::size_t readerKeeps : {std::size_t{0}, std::size_t{1}, std::size_t{100000}}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", the reader keeps " << readerKeeps);
            Invocation how;
            how.arguments = c.arguments;
            how.input = Input::file;
            how.inputFile = c.device;
            how.output = Output::pipe;
            how.readerKeeps = readerKeeps;
            how.timeout = std::chrono::seconds(10);
            const auto started = std::chrono::steady_clock::now();
            const Outcome outcome = runXel(how);
            const auto took = std::chrono::steady_clock::now() - started;
            EXPECT_FALSE(outcome.timedOut);
            EXPECT_EQ(outcome.signal, 0);
            EXPECT_EQ(outcome.exitCode, 0);
            EXPECT_EQ(outcome.console, "");
            EXPECT_EQ(outcome.output.size(), readerKeeps);
            EXPECT_LT(took, std::chrono::seconds(5));
        }
    }
}

}  // namespace
}  // namespace xel::e2e
