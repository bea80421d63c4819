#include "convert/parallel_conversion.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "convert/dispatch.h"
#include "convert/file_port.h"
#include "driver/run_settings.h"

namespace xel {

namespace {

// The knee on the benchmark's files: past three converting threads the main thread, which
// writes every piece in order, bounds the time, and more threads only add waking and waiting
// (2 to 3 threads fastest, 4 about 10% and 6 about 25% slower; bench/README.md).
constexpr unsigned threadCap = 3;
// Units in flight: one read ahead, one converted, one written.
constexpr std::size_t unitSlots = 3;
// Where no LF comes within this stretch after the point a cut is sought, any cut the code
// allows is taken.
constexpr std::size_t lineSearch = 4096;
// The text before a cut in JIS that is read to find the modes there.
constexpr std::size_t jisLookBack = 2048;

// A byte buffer that keeps its contents as it grows, its new bytes never cleared. It grows to a
// power of two: a piece a few bytes longer than the one before then fits the buffer it has. A
// buffer given back raises the size from which the allocator maps buffers of their own, and
// buffers below it come from heaps that keep the memory given back, so regrowing at every
// longer piece would raise the peak by megabytes.
struct Buffer {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t capacity = 0;

    void reserve(std::size_t size, std::size_t kept) {
        if (size <= capacity) return;
        size = std::bit_ceil(size);
        std::unique_ptr<std::uint8_t[]> larger(new std::uint8_t[size]);
        if (kept != 0) std::memcpy(larger.get(), bytes.get(), kept);
        bytes = std::move(larger);
        capacity = size;
    }
};

bool sameState(const ConversionState& a, const ConversionState& b) {
    return a.jis.kanjiMode == b.jis.kanjiMode && a.jis.outputShifted == b.jis.outputShifted &&
           a.jis.sevenBit == b.jis.sevenBit && a.jis.kanjiIn == b.jis.kanjiIn && a.jis.kanjiOut == b.jis.kanjiOut &&
           a.replace == b.replace && a.inputShifted == b.inputShifted && a.kanaMode == b.kanaMode &&
           a.textMode == b.textMode && a.byteOrderMarkChecked == b.byteOrderMarkChecked &&
           a.carriedCount == b.carriedCount && std::equal(a.carried, a.carried + a.carriedCount, b.carried);
}

// The outcome of converting one stretch of text from a state, into a buffer that grows.
struct Converted {
    ConversionStop stop = ConversionStop::inputEnd;
    std::size_t written = 0;
};

Converted convertInto(SpanConverter converter, const std::uint8_t* input, std::size_t size, Buffer& output,
                      ConversionState& state, bool last) {
    // Room for twice the input: every pair of codes but kana read into UTF-8 and the worst of
    // the JIS escapes fits, so the buffer is set once. Only the bytes written take memory.
    output.reserve(2 * size + 64, 0);
    Converted converted;
    std::size_t read = 0;
    for (;;) {
        const SpanResult result = converter(
            InputSpan(input + read, size - read),
            OutputSpan(output.bytes.get() + converted.written, output.capacity - converted.written), state, last);
        read += result.read;
        converted.written += result.written;
        if (result.stop != ConversionStop::outputFull) {
            converted.stop = result.stop;
            return converted;
        }
        output.reserve(2 * output.capacity, converted.written);
    }
}

// Where a new piece may start, at or after from: after an LF; where none comes soon, after a
// byte below 40h in Shift-JIS, below 80h in EUC, before a byte that continues no character in
// UTF-8. JIS is cut after an LF only. end when there is no such place.
std::size_t findCut(std::uint8_t code, const std::uint8_t* text, std::size_t from, std::size_t end) {
    const std::size_t searched = std::min(end, from + lineSearch);
    if (const void* found = std::memchr(text + from, '\n', searched - from)) {
        return static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - text) + 1;
    }
    for (std::size_t at = from; at < end; ++at) {
        const std::uint8_t byte = text[at];
        switch (code) {
            case codeSjis:
                if (byte < 0x40) return at + 1;
                break;
            case codeEuc:
                if (byte < 0x80) return at + 1;
                break;
            case codeUtf8:
                if (at > from && (byte & 0xC0) != 0x80) return at;
                break;
            default:
                if (byte == '\n') return at + 1;
                break;
        }
    }
    return end;
}

struct Piece {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool last = false;  // the end of the text
    ConversionState expected;
    ConversionState reached;
    Buffer output;
    Converted converted;
    bool done = false;
    bool failed = false;  // the worker ran out of memory
};

struct Unit {
    Buffer input;
    std::size_t size = 0;
    bool last = false;
    std::size_t head = 0;  // the bytes before the first cut, which the main thread converts
    std::vector<Piece> pieces;
    std::size_t pieceCount = 0;
    std::uint8_t readError = 0;
    bool outOfMemory = false;  // the reader could not get the memory for it
    bool holdsNul = false;
    bool ready = false;  // read and cut, its pieces handed out
    bool taken = false;  // in use by the reader or the main thread
};

class ParallelRun {
public:
    ParallelRun(SpanConverter converter, bool readsJis, const ConversionSettings& conversion,
                const ParallelSettings& settings)
        : converter_(converter),
          readsJis_(readsJis),
          inputCode_(runSettings.inputCode),
          start_(startConversion(conversion)),
          settings_(settings),
          capacity_(static_cast<std::size_t>(blockPool.capacity)),
          unitsLeftToRead_(filePlan.sizeLeft),
          nulMeansBinary_(nulMeansBinary()),
          startsUnchecked_(atStartOfText && runSettings.inputCode == codeUtf8) {
        start_.byteOrderMarkChecked = true;
        pieceBytes_ = settings.pieceBytes != 0
                          ? settings.pieceBytes
                          : std::max<std::size_t>(16384, capacity_ / std::max(1u, settings.threads));
    }

    ~ParallelRun() { stopThreads(); }

    // The stop of the conversion, or nothing where no thread could be started.
    std::optional<ConversionStop> run() {
        state_ = start_;
        state_.byteOrderMarkChecked = !startsUnchecked_;
        takeFirstChunk();
        if (!startThreads()) return std::nullopt;
        const ConversionStop stop = commitAll();
        stopThreads();
        closeInput();
        filePlan.outputIndex = 0;
        filePlan.outputRoomLeft = static_cast<std::uint16_t>(blockSize - staged_);
        return stop;
    }

private:
    // The chunk that the analysis read, blocks inputIndex to lastIndex, is the first unit.
    void takeFirstChunk() {
        Unit& unit = units_[0];
        unit.taken = true;
        const std::size_t blocks = static_cast<std::size_t>(filePlan.lastIndex) - filePlan.inputIndex + 1;
        unit.size = blocks * blockSize;
        unit.input.reserve(capacity_, 0);
        for (std::size_t i = 0; i < blocks; ++i) {
            std::memcpy(unit.input.bytes.get() + i * blockSize, blockPool.blocks[filePlan.inputIndex + i], blockSize);
        }
        unit.last = unitsLeftToRead_ == 0;
        cutUnit(unit, true);
        std::lock_guard lock(mutex_);
        handOut(unit);
    }

    // Cuts a unit into pieces and sets the state each is expected to start from.
    void cutUnit(Unit& unit, bool first) {
        const std::uint8_t* text = unit.input.bytes.get();
        unit.head = first ? 0 : findCut(inputCode_, text, 0, unit.size);
        unit.pieceCount = 0;
        std::size_t begin = unit.head;
        while (begin < unit.size) {
            const std::size_t target = begin + pieceBytes_;
            const std::size_t end = target >= unit.size ? unit.size : findCut(inputCode_, text, target, unit.size);
            if (unit.pieces.size() == unit.pieceCount) unit.pieces.emplace_back();
            Piece& piece = unit.pieces[unit.pieceCount++];
            piece.begin = begin;
            piece.end = end;
            piece.last = unit.last && end == unit.size;
            piece.done = false;
            piece.expected = start_;
            if (first && begin == 0) piece.expected.byteOrderMarkChecked = !startsUnchecked_;
            begin = end;
        }
    }

    // The modes of JIS at a cut: the converter run over the text just before it, from the state
    // of a text's start. Right whenever an escape, SO or SI comes in that stretch, and for text
    // whose runs and shifts all close before the end of a line.
    ConversionState expectedJisState(const Unit& unit, const Piece& piece, Buffer& scratch) const {
        ConversionState state = piece.expected;
        if (piece.begin == 0) return state;
        const std::uint8_t* text = unit.input.bytes.get();
        std::size_t from = piece.begin > jisLookBack ? piece.begin - jisLookBack : 0;
        if (from != 0) {
            const void* found = std::memchr(text + from, '\n', piece.begin - from);
            if (found != nullptr) from = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - text) + 1;
        }
        convertInto(converter_, text + from, piece.begin - from, scratch, state, false);
        return state;
    }

    void handOut(Unit& unit) {
        for (std::size_t i = 0; i < unit.pieceCount; ++i) tasks_.push_back({&unit, i});
        unit.ready = true;
        changed_.notify_all();
    }

    // Starts the workers, then the reader. False, with no thread left running and nothing read
    // past the first chunk, where not even one worker and the reader could be started (a limit
    // on processes, say): the one-thread road then converts the file from where it stands.
    bool startThreads() {
        // Signals stay with the main thread, which acts on them at its safe points.
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        bool started = true;
        try {
            for (unsigned i = 0; i < settings_.threads; ++i) threads_.emplace_back([this] { convertPieces(); });
        } catch (const std::system_error&) {
            started = !threads_.empty();  // fewer workers do the same work
        }
        if (started && unitsLeftToRead_ > 0) {
            try {
                threads_.emplace_back([this] { readUnits(); });
            } catch (const std::system_error&) {
                started = false;
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (!started) stopThreads();
        return started;
    }

    void stopThreads() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }

    // The reader: the units after the first, in order, each into a slot that the main thread
    // has given back. A failed read is kept for the main thread to act on.
    void readUnits() {
        std::int64_t left = unitsLeftToRead_;
        for (std::size_t index = 1; left > 0; ++index) {
            Unit& unit = units_[index % unitSlots];
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || !unit.taken; });
                if (stopping_) return;
                unit.taken = true;
                unit.ready = false;
            }
            const auto count =
                static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(capacity_)));
            left -= static_cast<std::int64_t>(count);
            unit.size = count;
            unit.last = left == 0;
            unit.pieceCount = 0;
            try {
                unit.input.reserve(capacity_, 0);
                unit.readError = readInputInto(unit.input.bytes.get(), static_cast<std::uint32_t>(count));
                unit.holdsNul =
                    unit.readError == 0 && nulMeansBinary_ && std::memchr(unit.input.bytes.get(), 0, count) != nullptr;
                if (unit.readError == 0) cutUnit(unit, false);
            } catch (const std::bad_alloc&) {
                unit.outOfMemory = true;  // acted on by the main thread, at this chunk
                unit.pieceCount = 0;
            }
            std::lock_guard lock(mutex_);
            handOut(unit);
            if (unit.readError != 0 || unit.outOfMemory) return;
        }
    }

    void convertPieces() {
        Buffer scratch;
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
                if (stopping_) return;
                task = tasks_.front();
                tasks_.pop_front();
            }
            Unit& unit = *task.unit;
            Piece& piece = unit.pieces[task.piece];
            // Memory that runs out here must not end the process from a worker: the piece is
            // left for the main thread, which converts it again (and reports "Out of memory."
            // if it cannot either).
            try {
                if (readsJis_) piece.expected = expectedJisState(unit, piece, scratch);
                piece.reached = piece.expected;
                piece.converted = convertInto(converter_, unit.input.bytes.get() + piece.begin, piece.end - piece.begin,
                                              piece.output, piece.reached, piece.last);
                piece.failed = false;
            } catch (const std::bad_alloc&) {
                piece.failed = true;
            }
            {
                std::lock_guard lock(mutex_);
                piece.done = true;
            }
            changed_.notify_all();
        }
    }

    // Output into block 0, which goes out through writeBlock each time it fills. False when
    // the reader of the output has gone.
    bool stage(const std::uint8_t* bytes, std::size_t count) {
        while (count > 0) {
            const std::size_t taken = std::min(count, blockSize - staged_);
            std::memcpy(blockPool.blocks[0] + staged_, bytes, taken);
            staged_ += taken;
            bytes += taken;
            count -= taken;
            if (staged_ == blockSize) {
                staged_ = 0;
                const std::uint16_t handed = writeBlock(blockPool.blocks[0], blockSize, false);
                if (bytesWritten != handed) {
                    filePlan.outputStopped = true;
                    return false;
                }
            }
        }
        return true;
    }

    // Text converted by the main thread from the true state.
    ConversionStop convertHere(const std::uint8_t* input, std::size_t size, bool last) {
        const Converted converted = convertInto(converter_, input, size, ownOutput_, state_, last);
        if (!stage(ownOutput_.bytes.get(), converted.written)) return ConversionStop::outputFull;
        return converted.stop;
    }

    ConversionStop commitPiece(Piece& piece, const Unit& unit) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return piece.done; });
        }
        if (piece.failed || !sameState(piece.expected, state_)) {
            return convertHere(unit.input.bytes.get() + piece.begin, piece.end - piece.begin, piece.last);
        }
        state_ = piece.reached;
        if (!stage(piece.output.bytes.get(), piece.converted.written)) return ConversionStop::outputFull;
        return piece.converted.stop;
    }

    ConversionStop commitAll() {
        for (std::size_t index = 0;; ++index) {
            Unit& unit = units_[index % unitSlots];
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return unit.ready; });
            }
            // Where the one-thread road reads this chunk.
            if (unit.readError != 0) failAtRead(unit.readError);
            if (unit.outOfMemory) throw std::bad_alloc();  // "Out of memory.", as the run reports it
            if (unit.holdsNul) {
                const ConversionStop stop = convertHere(nullptr, 0, true);
                nulByteRead = true;
                return stop == ConversionStop::outputFull ? stop : ConversionStop::inputEnd;
            }
            ConversionStop stop = ConversionStop::inputEnd;
            if (unit.head != 0)
                stop = convertHere(unit.input.bytes.get(), unit.head, unit.last && unit.head == unit.size);
            for (std::size_t i = 0; i < unit.pieceCount && stop == ConversionStop::inputEnd; ++i) {
                stop = commitPiece(unit.pieces[i], unit);
            }
            if (stop != ConversionStop::inputEnd || unit.last) return stop;
            {
                std::lock_guard lock(mutex_);
                unit.taken = false;
                unit.ready = false;
            }
            changed_.notify_all();
        }
    }

    struct Task {
        Unit* unit = nullptr;
        std::size_t piece = 0;
    };

    SpanConverter converter_;
    bool readsJis_;
    std::uint8_t inputCode_;
    ConversionState start_;
    ParallelSettings settings_;
    std::size_t capacity_;
    std::size_t pieceBytes_ = 0;
    std::int64_t unitsLeftToRead_;
    bool nulMeansBinary_;
    // UTF-8 input at the start of the text, where a byte order mark is stepped over. Every other
    // reader leaves the mark's flag alone, so it is set for them from the start.
    bool startsUnchecked_;

    Unit units_[unitSlots];
    std::deque<Task> tasks_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;

    ConversionState state_;  // the true state at the end of the text committed so far
    Buffer ownOutput_;
    std::size_t staged_ = 0;
};

}  // namespace

SpanConverter spanConverterFor(std::uint8_t inputCode, std::uint8_t outputCode) {
    switch (inputCode) {
        case codeSjis:
            if (outputCode == codeEuc) return sjisToEucSpan;
            if (outputCode == codeJis) return sjisToJisSpan;
            if (outputCode == codeUtf8) return sjisToUtf8Span;
            break;
        case codeEuc:
            if (outputCode == codeSjis) return eucToSjisSpan;
            if (outputCode == codeJis) return eucToJisSpan;
            if (outputCode == codeUtf8) return eucToUtf8Span;
            break;
        case codeJis:
            if (outputCode == codeSjis) return jisToSjisSpan;
            if (outputCode == codeEuc) return jisToEucSpan;
            if (outputCode == codeJis) return jisToJisSpan;
            if (outputCode == codeUtf8) return jisToUtf8Span;
            break;
        case codeUtf8:
            if (outputCode == codeSjis) return utf8ToSjisSpan;
            if (outputCode == codeEuc) return utf8ToEucSpan;
            if (outputCode == codeJis) return utf8ToJisSpan;
            break;
        default:
            break;
    }
    return nullptr;
}

unsigned parallelThreadCount() {
    if (runSettings.threadCount != 0) return runSettings.threadCount;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online < 1 ? 1u : std::min(static_cast<unsigned>(online), threadCap);
}

std::optional<ConversionStop> convertInParallel(SpanConverter converter, bool readsJis,
                                                const ConversionSettings& conversion,
                                                const ParallelSettings& settings) {
    ParallelRun run(converter, readsJis, conversion, settings);
    return run.run();
}

bool dispatchParallelConversion() {
    if (isBinary || !filePlan.streaming || !atStartOfText) return false;
    // The first chunk is in the pool; at least one more chunk follows it.
    if (filePlan.sizeLeft < blockPool.capacity) return false;
    // Asked only of a file that could take the parallel road: a small file costs no system call.
    const unsigned threads = parallelThreadCount();
    if (threads < 2) return false;
    const SpanConverter converter = spanConverterFor(runSettings.inputCode, runSettings.outputCode);
    if (converter == nullptr) return false;
    const std::optional<ConversionStop> stop = convertInParallel(
        converter, runSettings.inputCode == codeJis, conversionSettingsOfRun(), ParallelSettings{threads, 0});
    if (!stop) return false;  // no thread could be started: the one-thread road
    unconvertibleFound = *stop == ConversionStop::unconvertible;
    return true;
}

}  // namespace xel
