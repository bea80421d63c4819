// UTF-8 into UTF-8 is the copy.
#include "convert/conversion_harness.h"
#include "convert/converters.h"
#include "convert/jis_output.h"
#include "driver/run_settings.h"

namespace xel::testing {
namespace {

using Utf8ConvertersTest = ConverterTest;

// UTF-8 into UTF-8 keeps every byte, a byte order mark and invalid sequences included.
TEST_F(Utf8ConvertersTest, Utf8ToUtf8KeepsEveryByte) {
    expectUtf8Conversions(utf8ToUtf8, {{"EF BB BF E4 BA 9C 0D 0A C0 FF", "EF BB BF E4 BA 9C 0D 0A C0 FF"}});
}

}  // namespace
}  // namespace xel::testing
