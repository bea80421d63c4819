// What a run asks of the system for each small file, counted with strace over two runs of
// different numbers of files, so that what the run does once (start, options, memory, the
// listing's first calls) cancels out and what remains is the work of one file.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "end_to_end/xel_process.h"

namespace xel::e2e {
namespace {

const std::string sjisLine = "\x89\xef\x8b\x63\x82\xcd\x8e\x4f\x8e\x9e\x82\xa9\x82\xe7\x82\xc5\x82\xb7\x81\x42\n";

bool straceWorks() { return system("strace -f -o /dev/null true >/dev/null 2>&1") == 0; }

// The calls of a trace written by strace -f -o, by name.
std::map<std::string, int> callsIn(const fs::path& trace) {
    std::map<std::string, int> calls;
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string pid, call;
        fields >> pid >> call;
        const std::size_t open = call.find('(');
        if (open == std::string::npos || open == 0) continue;  // "+++ exited", "--- SIG..."
        ++calls[call.substr(0, open)];
    }
    return calls;
}

int total(const std::map<std::string, int>& calls) {
    int sum = 0;
    for (const auto& [name, count] : calls) sum += count;
    return sum;
}

struct Traced {
    std::map<std::string, int> calls;
    bool allConverted = true;
};

// Converts count files of 1.2 KB of Shift-JIS to UTF-8 in place, under strace, as a wildcard
// that xel expands or as the names a shell or xargs hands over.
Traced traceRun(int count, bool asNames) {
    ScratchDirectory directory;
    std::string text;
    while (text.size() + sjisLine.size() <= 1200) text += sjisLine;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string name = std::to_string(1000 + i);
        name += ".txt";
        names.push_back(name);
        writeBytes(directory / names.back(), text);
    }
    const fs::path trace = directory / "trace";
    Invocation how;
    how.arguments = {"/O-", "/QQ", "/W"};
    if (asNames) {
        how.arguments.insert(how.arguments.end(), names.begin(), names.end());
    } else {
        how.arguments.push_back("*.txt");
    }
    how.directory = directory.path();
    how.runThrough = {"/usr/bin/strace", "-f", "-o", trace.string()};
    const Outcome outcome = runXel(how);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console;
    Traced traced;
    traced.calls = callsIn(trace);
    const std::string utf8 = iconvOf(text, "SHIFT_JIS", "UTF-8");
    for (const std::string& name : names)
        traced.allConverted = traced.allConverted && readBytes(directory / name) == utf8;
    return traced;
}

// A small file converted in place costs at most 23 system calls, as before the directory of the
// file was held open and the input locked: the files of one directory share its descriptor (no
// directory opened per file), each fact about a file is asked once, and the file is read in one
// read that stops at the size already known.
TEST(SystemCalls, ASmallFileInPlaceTakesAtMostTwentyThreeCalls) {
    if (builtWithSanitizer) GTEST_SKIP() << "a sanitizer's runtime does not run under strace";
    if (!straceWorks()) GTEST_SKIP() << "strace cannot trace here";
    constexpr int few = 10, many = 40;
    for (const bool asNames : {false, true}) {
        SCOPED_TRACE(asNames ? "names" : "wildcard");
        const Traced small = traceRun(few, asNames);
        const Traced large = traceRun(many, asNames);
        EXPECT_TRUE(small.allConverted && large.allConverted);
        const double perFile = static_cast<double>(total(large.calls) - total(small.calls)) / (many - few);
        EXPECT_LE(perFile, 23.0);
        auto perFileOf = [&](const std::string& call) {
            const auto count = [&call](const std::map<std::string, int>& calls) {
                const auto found = calls.find(call);
                return found == calls.end() ? 0 : found->second;
            };
            return static_cast<double>(count(large.calls) - count(small.calls)) / (many - few);
        };
        EXPECT_EQ(perFileOf("read"), 1.0);  // no second read that only finds the end
        // Two opens a file (to read, to rewrite) and the close of each: no directory per file.
        EXPECT_EQ(perFileOf("openat"), 2.0);
        EXPECT_EQ(perFileOf("close"), 2.0);
        EXPECT_EQ(perFileOf("flock"), 1.0);  // the lock stays
    }
}

}  // namespace
}  // namespace xel::e2e
