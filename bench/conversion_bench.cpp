// Throughput of every converter and of detectKanjiCode, in MB/s, on real Japanese text held in
// memory, next to glibc's iconv(3) on the same bytes. The text is Debian's mecab-ipadic
// dictionary and SKK-JISYO.L (EUC-JP) when installed, generated dictionary-like text otherwise;
// its UTF-8 and Shift-JIS forms are iconv's. The conversions to and from UTF-8 are compared with
// iconv's CP932 (Shift-JIS), EUC-JP-MS (EUC) and ISO-2022-JP (JIS).
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "convert/converters.h"
#include "convert/file_conversion.h"
#include "convert/jis_output.h"
#include "detect/kanji_detection.h"
#include "discard_files.h"
#include "driver/run_settings.h"
#include "files/block_pool.h"
#include "files/kernel_settings.h"
#include "support/dictionary_corpus.h"
#include "support/settings_for_tests.h"

namespace xel::bench {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Converter = ConversionStop (*)(FileConversion&);

// The blocks every file of the benchmark goes through, sized once as the program sizes its own.
BlockPool pool;

// Apart from euc, which main fills first, every member is derived directly or indirectly from euc,
// so one corpus underlies all figures. The derivations have an order: utf16 needs sjis, sjisKanji
// needs eucKanji, and jis needs the block pool.
struct Texts {
    std::string origin;
    Bytes euc;
    Bytes sjis;
    Bytes jis;
    Bytes ascii;     // the ASCII of the text alone: a block that detection reads to its end
    Bytes eucKanji;  // the double-byte characters of the text alone: kanji-dense text
    Bytes sjisKanji;
    Bytes utf8;
    Bytes utf16;  // little-endian, with its byte order mark
};

// The benchmarks are registered with the addresses of these vectors and read them only when they
// run, so the object must stay in place and unchanged until the last one has finished.
Texts texts;

// Joins the files in the order they are listed, with nothing between them. An empty list gives
// empty text, which main takes as the sign to generate some.
Bytes corpusText() {
    const auto files = testing::dictionaryCorpusFiles();
    Bytes text;
    for (const auto& path : files) {
        const Bytes file = testing::readFileBytes(path);
        text.insert(text.end(), file.begin(), file.end());
    }
    return text;
}

// Lines shaped like a dictionary's: words in hiragana, katakana and kanji between commas and
// digits, in EUC.
Bytes generatedText(std::size_t size) {
    // The seed is fixed, so a given size yields the same bytes on every run and figures stay
    // comparable.
    Bytes text;
    std::uint32_t seed = 1;
    // A linear congruential generator modulo 2^32. The low bits of such a generator repeat after
    // short periods, so the lowest eight are dropped before the callers take small remainders. The
    // first call turns seed 1 into 1015568748 and returns 3967065, whose remainder by 4 is 1: the
    // first field is katakana.
    auto next = [&seed] {
        seed = seed * 1664525 + 1013904223;
        return seed >> 8;
    };
    // The size is tested only between lines, so the text ends with a complete line and may exceed
    // the request. A line has at most 8 fields of 12 bytes, 8 commas and a newline, 105 bytes, so
    // the excess is at most 104.
    while (text.size() < size) {
        for (int field = 0; field < 8; ++field) {
            const unsigned kind = next() % 4;
            const unsigned length = 1 + next() % 6;
            for (unsigned i = 0; i < length; ++i) {
                if (kind == 0) {
                    // Lead byte A4 is the hiragana row, and the remainder keeps the second byte
                    // within A1 to F3, the 83 characters of that row. Katakana, under A5, has 86
                    // and ends at F6.
                    text.insert(text.end(), {0xA4, static_cast<std::uint8_t>(0xA1 + next() % 0x53)});
                } else if (kind == 1) {
                    text.insert(text.end(), {0xA5, static_cast<std::uint8_t>(0xA1 + next() % 0x56)});
                } else if (kind == 2) {
                    text.insert(text.end(), {static_cast<std::uint8_t>(0xB0 + next() % 0x20),
                                             static_cast<std::uint8_t>(0xA1 + next() % 0x5E)});
                } else {
                    text.push_back(static_cast<std::uint8_t>('0' + next() % 10));
                }
            }
            text.push_back(',');
        }
        text.push_back('\n');
    }
    return text;
}

Bytes throughIconv(const char* from, const char* to, const Bytes& text) {
    iconv_t conversion = iconv_open(to, from);
    // Three output bytes for each input byte cover the conversions main asks for: a two-byte EUC
    // kanji takes three bytes in UTF-8, and an ASCII byte takes two in UTF-16. The unused end is
    // cut off after the call.
    Bytes output(text.size() * 3 + 16);
    char* input = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    std::size_t inputLeft = text.size();
    char* out = reinterpret_cast<char*>(output.data());
    std::size_t outputLeft = output.size();
    iconv(conversion, &input, &inputLeft, &out, &outputLeft);
    iconv_close(conversion);
    output.resize(output.size() - outputLeft);
    return output;
}

// One file through the kernel as the pipeline converts it: planned, its first chunk read, the
// converter run (streaming through the pool when the file is larger than it), the rest written.
void convertWhole(const Bytes& input, Converter converter) {
    // The port is one global object used for every file. Without setting inputRead back to zero,
    // the second pass over a text would start at its end and its first read would fail as short.
    discardFiles.input = input.data();
    discardFiles.inputSize = input.size();
    discardFiles.inputRead = 0;
    KernelSettings settings = kernelSettingsOfRun();
    // UTF-16 text has a zero byte in each ASCII character, 41 00 for A, so a NUL says nothing
    // about binary content here.
    settings.nulMeansBinary = false;
    FileConversion file(settings, pool, discardFiles);
    file.plan.sizeLeft = static_cast<std::int64_t>(input.size());
    planFile(file);
    // lastIndex is included, so a chunk of a single block has both indexes equal.
    for (std::uint16_t index = file.plan.inputIndex; index <= file.plan.lastIndex; ++index) {
        readFirstChunkBlock(file, index);
    }
    endFirstChunk(file);
    converter(file);
    // This has to follow the converter, because outputBlocksLeft depends on what the converter
    // left behind. Without it the end of the output, or all of it for a file held in memory, would
    // be missing from outputBytes and keptOutput.
    writeOutputBlocks(file, outputBlocksLeft(file));
}

// Runs the same path as the benchmarks but collects the output. keptOutput points at the local
// vector, so it must be cleared before returning; otherwise later runs would append to a vector
// that may no longer exist, and would spend time on storing output.
Bytes convertedWhole(const Bytes& input, Converter converter) {
    Bytes output;
    discardFiles.keptOutput = &output;
    convertWhole(input, converter);
    discardFiles.keptOutput = nullptr;
    return output;
}

void runConverter(benchmark::State& state, const Bytes* input, Converter converter, bool sevenBit) {
    // The run settings are global and convertWhole fetches its kernel settings for every file, so
    // the flag is set before the loop and cleared after it, leaving the next benchmark unaffected.
    settingsForTests().sevenBit = sevenBit;
    for (auto _ : state) {
        // convertWhole does not reset this counter, so it is cleared here to make the value below
        // the output of one pass.
        discardFiles.outputBytes = 0;
        convertWhole(*input, converter);
        benchmark::DoNotOptimize(discardFiles.outputBytes);
    }
    settingsForTests().sevenBit = 0;
    // The rate counts input bytes, as in runIconv. A conversion whose output grows, such as EUC to
    // UTF-8, is thus not credited for the extra bytes, and the ratios compare equal work.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input->size()));
}

void runIconv(benchmark::State& state, const Bytes* input, const char* from, const char* to) {
    iconv_t conversion = iconv_open(to, from);
    // A name that iconv does not know ends only this benchmark. The reporter skips the failed run,
    // and the summary then prints the converter without a ratio.
    if (conversion == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv has no such conversion");
        return;
    }
    std::vector<char> output(blockSize);
    for (auto _ : state) {
        // Puts the descriptor back into its initial state. ISO-2022-JP carries a shift state from
        // call to call, so a pass must not begin in the character set where the previous one
        // ended.
        iconv(conversion, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(reinterpret_cast<const char*>(input->data()));
        std::size_t inLeft = input->size();
        while (inLeft > 0) {
            char* out = output.data();
            std::size_t outLeft = output.size();
            // E2BIG only means that the output block is full: iconv has already advanced in and
            // inLeft, so the loop goes on with the block emptied. Other errors mean input that it
            // cannot convert.
            if (iconv(conversion, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) && errno != E2BIG) {
                state.SkipWithError("iconv rejected the text");
                break;
            }
            benchmark::DoNotOptimize(output.data());
        }
    }
    iconv_close(conversion);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input->size()));
}

// Every 32768-byte block of the text analysed as the first block of a file. Real text decides
// within its first characters, so the figure is a time per block; text without any Kanji is read
// to the end of the block, which gives the scanning speed.
void runDetection(benchmark::State& state, const Bytes* text) {
    // A last part shorter than a block is left out: 100000 bytes give 3 blocks, and a text shorter
    // than one block gives none. The rates below therefore count blocks * blockSize instead of the
    // text's size.
    const std::size_t blocks = text->size() / blockSize;
    for (auto _ : state) {
        for (std::size_t block = 0; block < blocks; ++block) {
            // A new carry for each block keeps the state of the previous one from influencing the
            // result.
            DetectionCarry carry;
            benchmark::DoNotOptimize(detectKanjiCode(carry, {}, text->data() + block * blockSize, blockSize));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(blocks));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(blocks * blockSize));
}

// Keeps the best throughput of each benchmark over its repetitions, which is the least disturbed
// by whatever else runs on the machine, and shows only the medians on the console.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> bytesPerSecond;
    std::map<std::string, double> itemsPerSecond;

    // The library passes single repetitions and aggregates through the same call. Single runs feed
    // the maps and aggregates do not, since a mean or a deviation is not a measured throughput.
    // Failed runs leave no entry, which figure later reads as zero.
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> medians;
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians.push_back(run);
                continue;
            }
            if (run.error_occurred) continue;
            keepBest(bytesPerSecond, run, "bytes_per_second");
            keepBest(itemsPerSecond, run, "items_per_second");
        }
        if (!medians.empty()) ConsoleReporter::ReportRuns(medians);
    }

private:
    static void keepBest(std::map<std::string, double>& best, const Run& run, const char* counterName) {
        const auto counter = run.counters.find(counterName);
        // Only runDetection sets an item count, so the other benchmarks have no items_per_second.
        if (counter == run.counters.end()) return;
        // function_name is the registered name without the suffixes the library adds for minimum
        // time and repetitions, so printSummary can look it up by its plain literal. A new entry
        // starts at zero.
        double& value = best[run.run_name.function_name];
        value = std::max(value, counter->second.value);
    }
};

// Zero stands for a benchmark without a result, for example one excluded by a filter on the
// command line. Callers test for it before they divide.
double figure(const std::map<std::string, double>& figures, const std::string& name) {
    const auto found = figures.find(name);
    return found == figures.end() ? 0 : found->second;
}

void printSummary(const RatioReporter& reporter) {
    const auto& rates = reporter.bytesPerSecond;
    // The bar: the faster of iconv's two directions between Shift-JIS and EUC.
    const double bar = std::max(figure(rates, "iconv SHIFT_JIS to EUC-JP"), figure(rates, "iconv EUC-JP to SHIFT_JIS"));
    // Both names must match the registered ones letter for letter, since a mismatch looks like a
    // benchmark that did not run. A null iconvSameCodes marks a row without an iconv counterpart.
    struct Row {
        const char* ours;
        const char* iconvSameCodes;
    };
    const Row rows[] = {
        {"sjisToEuc", "iconv SHIFT_JIS to EUC-JP"},
        {"eucToSjis", "iconv EUC-JP to SHIFT_JIS"},
        {"sjisToJis", "iconv SHIFT_JIS to ISO-2022-JP"},
        {"sjisToJis/7-bit", nullptr},
        {"eucToJis", "iconv EUC-JP to ISO-2022-JP"},
        {"jisToSjis", "iconv ISO-2022-JP to SHIFT_JIS"},
        {"jisToEuc", "iconv ISO-2022-JP to EUC-JP"},
        {"jisToJis", nullptr},
        {"eucToSjis/ascii", nullptr},
        {"jisToSjis/ascii", nullptr},
        {"sjisToEuc/kanji", nullptr},
        {"eucToSjis/kanji", nullptr},
        {"sjisToUtf8", "iconv CP932 to UTF-8"},
        {"utf8ToSjis", "iconv UTF-8 to CP932"},
        {"eucToUtf8", "iconv EUC-JP-MS to UTF-8"},
        {"utf8ToEuc", "iconv UTF-8 to EUC-JP-MS"},
        {"jisToUtf8", "iconv ISO-2022-JP to UTF-8"},
        {"utf8ToJis", "iconv UTF-8 to ISO-2022-JP"},
        {"utf16leToUtf8", "iconv UTF-16 to UTF-8"},
        {"utf8ToUtf16le", "iconv UTF-8 to UTF-16LE"},
        {"utf16leToSjis", "iconv UTF-16 to CP932"},
        {"sjisToUtf16le", "iconv CP932 to UTF-16LE"},
    };
    std::printf("\nText: %s; %.1f MB as EUC, %.1f MB as JIS, %.1f MB as UTF-8.\n", texts.origin.c_str(),
                static_cast<double>(texts.euc.size()) / 1e6, static_cast<double>(texts.jis.size()) / 1e6,
                static_cast<double>(texts.utf8.size()) / 1e6);
    std::printf(
        "MB/s of input, best of the repetitions. The bar is iconv's faster Shift-JIS/EUC direction, %.0f MB/s.\n\n",
        bar / 1e6);
    std::printf("%-16s %8s %8s   %-31s %8s %7s\n", "converter", "MB/s", "vs bar", "iconv, same codes", "MB/s", "ratio");
    for (const auto& row : rows) {
        const double ours = figure(rates, row.ours);
        if (ours == 0) continue;
        // The bar is zero when neither of its two iconv benchmarks ran, and the column then shows
        // 0.0 instead of a division by zero.
        std::printf("%-16s %8.0f %7.1fx", row.ours, ours / 1e6, bar > 0 ? ours / bar : 0.0);
        const double theirs = row.iconvSameCodes != nullptr ? figure(rates, row.iconvSameCodes) : 0;
        // Adding 6 skips the leading "iconv ", so "iconv CP932 to UTF-8" is printed as "CP932 to
        // UTF-8". A null name cannot get here, because it makes theirs zero.
        if (theirs > 0) std::printf("   %-31s %8.0f %6.1fx", row.iconvSameCodes + 6, theirs / 1e6, ours / theirs);
        std::printf("\n");
    }
    // The time per block is the reciprocal of the item rate: 2,000,000 blocks per second print as
    // 500 ns.
    const double blocksPerSecond = figure(reporter.itemsPerSecond, "detectKanjiCode/text");
    if (blocksPerSecond > 0) {
        std::printf("\ndetectKanjiCode on a first block of the text: %.0f ns per block (it decides early)\n",
                    1e9 / blocksPerSecond);
    }
    const double scan = figure(rates, "detectKanjiCode/ascii");
    if (scan > 0) std::printf("detectKanjiCode reading blocks without Kanji to their end: %.0f MB/s\n", scan / 1e6);
}

}  // namespace
}  // namespace xel::bench

int main(int argc, char** argv) {
    using namespace xel;
    using namespace xel::bench;
    benchmark::Initialize(&argc, argv);

    texts.euc = corpusText();
    texts.origin = "mecab-ipadic and SKK-JISYO.L";
    if (texts.euc.empty()) {
        texts.euc = generatedText(32'000'000);
        texts.origin = "generated dictionary lines (install mecab-ipadic and skkdic for the real corpus)";
    }
    texts.sjis = throughIconv("EUC-JP", "SHIFT_JIS", texts.euc);
    for (const auto byte : texts.euc) {
        // ESC is dropped although it is ASCII, because it introduces JIS escape sequences and this
        // text must stay plain for jisToSjis and detection.
        if (byte < 0x80 && byte != 0x1B) texts.ascii.push_back(byte);
    }
    // Takes a pair when both bytes lie in A1 to FE, then steps over its second byte: in 41 A4 A2
    // the 41 is passed by and A4 A2 is copied. Writing the bound as i + 1 < size also holds for an
    // empty text, where size - 1 would wrap.
    for (std::size_t i = 0; i + 1 < texts.euc.size(); ++i) {
        if (texts.euc[i] >= 0xA1 && texts.euc[i] != 0xFF && texts.euc[i + 1] >= 0xA1 && texts.euc[i + 1] != 0xFF) {
            texts.eucKanji.insert(texts.eucKanji.end(), {texts.euc[i], texts.euc[i + 1]});
            ++i;
        }
    }
    texts.sjisKanji = throughIconv("EUC-JP", "SHIFT_JIS", texts.eucKanji);

    // ESC ( B closes the runs, so that the JIS text is also ISO-2022-JP for iconv.
    settingsForTests().jisKanjiIn = escapeWord('$', 'B');
    settingsForTests().jisKanjiOut = escapeWord('(', 'B');
    allocateBlockPool(pool);
    // This text comes from eucToJis itself, so the escapes and the pool have to be set up before
    // this point.
    texts.jis = convertedWhole(texts.euc, eucToJis);
    texts.utf8 = throughIconv("EUC-JP", "UTF-8", texts.euc);
    // The byte order mark is added by hand, since iconv writes none for UTF-16LE. When reading
    // plain UTF-16, iconv takes the byte order from it.
    texts.utf16 = {0xFF, 0xFE};
    const Bytes units = throughIconv("CP932", "UTF-16LE", texts.sjis);
    texts.utf16.insert(texts.utf16.end(), units.begin(), units.end());

    // The console depends on the repetitions: the library computes a median only from two or more,
    // and the reporter prints nothing but medians.
    const auto settle = [](benchmark::internal::Benchmark* benchmark) {
        benchmark->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(5);
    };
    struct Entry {
        const char* name;
        const Bytes* input;
        Converter converter;
        bool sevenBit;
    };
    const Entry entries[] = {
        {"sjisToEuc", &texts.sjis, sjisToEuc, false},
        {"eucToSjis", &texts.euc, eucToSjis, false},
        {"sjisToJis", &texts.sjis, sjisToJis, false},
        {"sjisToJis/7-bit", &texts.sjis, sjisToJis, true},
        {"eucToJis", &texts.euc, eucToJis, false},
        {"jisToSjis", &texts.jis, jisToSjis, false},
        {"jisToEuc", &texts.jis, jisToEuc, false},
        {"jisToJis", &texts.jis, jisToJis, false},
        {"eucToSjis/ascii", &texts.ascii, eucToSjis, false},
        {"jisToSjis/ascii", &texts.ascii, jisToSjis, false},
        {"sjisToEuc/kanji", &texts.sjisKanji, sjisToEuc, false},
        {"eucToSjis/kanji", &texts.eucKanji, eucToSjis, false},
        {"sjisToUtf8", &texts.sjis, sjisToUtf8, false},
        {"utf8ToSjis", &texts.utf8, utf8ToSjis, false},
        {"eucToUtf8", &texts.euc, eucToUtf8, false},
        {"utf8ToEuc", &texts.utf8, utf8ToEuc, false},
        {"jisToUtf8", &texts.jis, jisToUtf8, false},
        {"utf8ToJis", &texts.utf8, utf8ToJis, false},
        {"utf16leToUtf8", &texts.utf16, utf16leToUtf8, false},
        {"utf8ToUtf16le", &texts.utf8, utf8ToUtf16le, false},
        {"utf16leToSjis", &texts.utf16, utf16leToSjis, false},
        {"sjisToUtf16le", &texts.sjis, sjisToUtf16le, false},
    };
    for (const auto& entry : entries) {
        settle(benchmark::RegisterBenchmark(entry.name, runConverter, entry.input, entry.converter, entry.sevenBit));
    }
    struct IconvEntry {
        const Bytes* input;
        const char* from;
        const char* to;
    };
    const IconvEntry iconvEntries[] = {
        {&texts.sjis, "SHIFT_JIS", "EUC-JP"},      {&texts.euc, "EUC-JP", "SHIFT_JIS"},
        {&texts.sjis, "SHIFT_JIS", "ISO-2022-JP"}, {&texts.euc, "EUC-JP", "ISO-2022-JP"},
        {&texts.jis, "ISO-2022-JP", "SHIFT_JIS"},  {&texts.jis, "ISO-2022-JP", "EUC-JP"},
        {&texts.sjis, "CP932", "UTF-8"},           {&texts.utf8, "UTF-8", "CP932"},
        {&texts.euc, "EUC-JP-MS", "UTF-8"},        {&texts.utf8, "UTF-8", "EUC-JP-MS"},
        {&texts.jis, "ISO-2022-JP", "UTF-8"},      {&texts.utf8, "UTF-8", "ISO-2022-JP"},
        {&texts.utf16, "UTF-16", "UTF-8"},         {&texts.utf8, "UTF-8", "UTF-16LE"},
        {&texts.utf16, "UTF-16", "CP932"},         {&texts.sjis, "CP932", "UTF-16LE"},
    };
    for (const auto& entry : iconvEntries) {
        // Builds the names that printSummary looks up, including the six-character prefix it
        // strips.
        const std::string name = std::string("iconv ") + entry.from + " to " + entry.to;
        settle(benchmark::RegisterBenchmark(name.c_str(), runIconv, entry.input, entry.from, entry.to));
    }
    settle(benchmark::RegisterBenchmark("detectKanjiCode/text", runDetection, &texts.sjis));
    settle(benchmark::RegisterBenchmark("detectKanjiCode/ascii", runDetection, &texts.ascii));

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
