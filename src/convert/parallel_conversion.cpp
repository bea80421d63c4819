#include "convert/parallel_conversion.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "convert/dispatch.h"
#include "convert/file_conversion.h"
#include "detect/binary_by_nul.h"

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
// The output of that text is thrown away as it comes, through this much room.
constexpr std::size_t scratchBytes = 4096;
// A piece's output room: twice its input, which every pair of codes but kana read into UTF-8 and
// the worst of the JIS escapes fits, and this much more for a character at its end.
constexpr std::size_t pieceSlack = 64;
// The most output one write takes, in blocks (1 MiB): larger writes gain nothing more.
constexpr std::size_t blocksPerWrite = 32;
// The stack of each thread. Workers and the reader call the span converters, which keep their
// state in a few locals; the default stack (the stack limit, often 8 MiB) would take that much
// address space a thread, more than a limit on it (ulimit -v) that one thread works under may
// leave. A sanitizer's runtime makes every frame larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t threadStackBytes = 4u << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr std::size_t threadStackBytes = 4u << 20;
#else
constexpr std::size_t threadStackBytes = 256u << 10;
#endif
#else
constexpr std::size_t threadStackBytes = 256u << 10;
#endif

// A byte buffer that keeps its contents as it grows, its new bytes never cleared. It grows to a
// power of two: a piece a few bytes longer than the one before then fits the buffer it has. Only
// a piece whose output outgrows its room takes one.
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

// The memory of a run, taken from the system in one piece before anything starts and given
// back whole at its end: under a limit on the address space the run either has all of it or
// leaves the file to the one-thread road, and never runs out halfway.
class Reservation {
public:
    Reservation() = default;
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    ~Reservation() {
        if (base_ != nullptr) munmap(base_, size_);
    }

    bool take(std::size_t size) {
        void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return false;
        base_ = static_cast<std::uint8_t*>(mapped);
        size_ = size;
        return true;
    }

    // The next size bytes, on a line of their own.
    std::uint8_t* carve(std::size_t size) {
        std::uint8_t* const part = base_ + used_;
        used_ += roundUp(size);
        assert(used_ <= size_);
        return part;
    }

    static std::size_t roundUp(std::size_t size) { return (size + 63) & ~std::size_t{63}; }

private:
    std::uint8_t* base_ = nullptr;
    std::size_t size_ = 0;
    std::size_t used_ = 0;
};

bool sameState(const ConversionState& a, const ConversionState& b) {
    return a.jis.kanjiMode == b.jis.kanjiMode && a.jis.outputShifted == b.jis.outputShifted &&
           a.jis.sevenBit == b.jis.sevenBit && a.jis.kanjiIn == b.jis.kanjiIn && a.jis.kanjiOut == b.jis.kanjiOut &&
           a.replace == b.replace && a.inputShifted == b.inputShifted && a.kanaMode == b.kanaMode &&
           a.textMode == b.textMode && a.byteOrderMarkChecked == b.byteOrderMarkChecked && a.jisForms == b.jisForms &&
           a.utf8Mark == b.utf8Mark && a.carriedCount == b.carriedCount &&
           std::equal(a.carried, a.carried + a.carriedCount, b.carried);
}

// The outcome of converting one stretch of text from a state.
struct Converted {
    ConversionStop stop = ConversionStop::inputEnd;
    const std::uint8_t* output = nullptr;
    std::size_t written = 0;
};

// Converts size bytes of input into room bytes at area, and where they do not fit, on into
// overflow, which grows (and may throw std::bad_alloc).
Converted convertPiece(SpanConverter converter, const std::uint8_t* input, std::size_t size, std::uint8_t* area,
                       std::size_t room, Buffer& overflow, ConversionState& state, bool last) {
    SpanResult result = converter(InputSpan(input, size), OutputSpan(area, room), state, last);
    if (result.stop != ConversionStop::outputFull) return {result.stop, area, result.written};
    std::size_t read = result.read;
    std::size_t written = result.written;
    overflow.reserve(2 * room, 0);
    std::memcpy(overflow.bytes.get(), area, written);
    for (;;) {
        result = converter(InputSpan(input + read, size - read),
                           OutputSpan(overflow.bytes.get() + written, overflow.capacity - written), state, last);
        read += result.read;
        written += result.written;
        if (result.stop != ConversionStop::outputFull) return {result.stop, overflow.bytes.get(), written};
        overflow.reserve(2 * overflow.capacity, written);
    }
}

unsigned unitAt(bool little, const std::uint8_t* bytes) {
    const unsigned first = bytes[0];
    const unsigned second = bytes[1];
    return little ? first | (second << 8) : (first << 8) | second;
}

// UTF-16 is cut between units (at even places: a unit begins at an even offset of the file and
// of every unit of the run): after an LF unit, else before a unit that is no low surrogate.
std::size_t findUtf16Cut(bool little, const std::uint8_t* text, std::size_t from, std::size_t end) {
    from += from & 1;
    const std::size_t searched = std::min(end, from + lineSearch);
    for (std::size_t at = from; at + 1 < searched; at += 2) {
        const unsigned unit = unitAt(little, text + at);
        if (unit == '\n') return at + 2;
    }
    for (std::size_t at = from + 2; at + 1 < end; at += 2) {
        const unsigned unit = unitAt(little, text + at);
        if (unit < 0xDC00 || unit >= 0xE000) return at;
    }
    return end;
}

// Where a new piece may start, at or after from: after an LF; where none comes soon, after a
// byte below 40h in Shift-JIS, below 80h in EUC, before a byte that continues no character in
// UTF-8. JIS is cut after an LF only. end when there is no such place.
std::size_t findCut(std::uint8_t code, const std::uint8_t* text, std::size_t from, std::size_t end) {
    if (isUtf16Code(code)) return findUtf16Cut(code == codeUtf16Little, text, from, end);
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
    std::uint8_t* area = nullptr;  // its room in the unit's output
    std::size_t room = 0;
    Buffer overflow;  // its output where it outgrew the room
    Converted converted;
    bool done = false;
    bool failed = false;  // the worker ran out of memory
};

struct Unit {
    std::uint8_t* input = nullptr;   // the pool's capacity
    std::uint8_t* output = nullptr;  // the pieces' rooms, in the order of the pieces
    std::size_t size = 0;
    bool last = false;
    std::size_t head = 0;  // the bytes before the first cut, which the main thread converts
    std::vector<Piece> pieces;
    std::size_t pieceCount = 0;
    std::uint8_t readError = 0;
    bool binary = false;  // a NUL in it makes the file binary
    bool ready = false;   // read and cut, its pieces handed out
    bool taken = false;   // in use by the reader or the main thread
};

struct Task {
    Unit* unit = nullptr;
    std::size_t piece = 0;
};

class ParallelRun {
public:
    ParallelRun(FileConversion& file, SpanConverter converter, bool readsJis, const ConversionSettings& conversion,
                const ParallelSettings& settings)
        : file_(file),
          port_(file.port),
          converter_(converter),
          readsJis_(readsJis),
          inputCode_(file.inputCode),
          start_(startConversion(conversion)),
          settings_(settings),
          capacity_(static_cast<std::size_t>(file.pool.capacity)),
          unitsLeftToRead_(file.plan.sizeLeft),
          nulMeansBinary_(file.settings.nulMeansBinary),
          startsUnchecked_(file.atStartOfText &&
                           (file.inputCode == codeUtf8 || isUtf16Code(file.inputCode) ||
                            isUtf16Code(file.settings.outputCode) || file.settings.conversion.utf8Mark)) {
        start_.byteOrderMarkChecked = true;
        pieceBytes_ = settings.pieceBytesForTests != 0
                          ? settings.pieceBytesForTests
                          : std::max<std::size_t>(16384, capacity_ / std::max(1u, settings.threads));
        // Every piece but the last of a unit is longer than pieceBytes_.
        maxPieces_ = capacity_ / pieceBytes_ + 1;
    }

    ParallelRun(const ParallelRun&) = delete;
    ParallelRun& operator=(const ParallelRun&) = delete;
    ~ParallelRun() { stopThreads(); }

    // The stop of the conversion, or nothing, with nothing read or written, where the memory or
    // the threads could not be had.
    std::optional<ConversionStop> run() {
        if (!reserveMemory()) return std::nullopt;
        state_ = start_;
        state_.byteOrderMarkChecked = !startsUnchecked_;
        takeFirstChunk();
        if (!startThreads()) return std::nullopt;
        ConversionStop stop = commitAll();
        if (!flush()) stop = ConversionStop::outputFull;
        stopThreads();
        port_.closeInput();
        file_.plan.outputIndex = 0;
        file_.plan.outputRoomLeft = static_cast<std::uint16_t>(blockSize - staged_);
        return stop;
    }

private:
    std::size_t outputRoom() const { return 2 * capacity_ + pieceSlack * maxPieces_; }

    // Everything the run will use, taken now: once the threads run, none of them allocates.
    bool reserveMemory() {
        const unsigned workers = std::max(1u, settings_.threads);
        const std::size_t size = unitSlots * (Reservation::roundUp(capacity_) + Reservation::roundUp(outputRoom())) +
                                 Reservation::roundUp(outputRoom()) + workers * scratchBytes;
        try {
            if (!memory_.take(size)) return false;
            for (Unit& unit : units_) {
                unit.input = memory_.carve(capacity_);
                unit.output = memory_.carve(outputRoom());
                unit.pieces.resize(maxPieces_);
            }
            ownOutput_ = memory_.carve(outputRoom());
            for (unsigned i = 0; i < workers; ++i) scratch_.push_back(memory_.carve(scratchBytes));
            tasks_.resize(unitSlots * maxPieces_);
            // Block 0's bytes, the runs and the pieces a run may be cut into on the way out.
            runs_.reserve(2 * maxPieces_ + 8);
            sequence_.reserve(runs_.capacity() + 1);
            portion_.reserve(runs_.capacity() + 1);
            threads_.reserve(workers + 1);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // The chunk that the analysis read, blocks inputIndex to lastIndex, is the first unit.
    void takeFirstChunk() {
        Unit& unit = units_[0];
        unit.taken = true;
        const FilePlan& plan = file_.plan;
        const std::size_t blocks = static_cast<std::size_t>(plan.lastIndex) - plan.inputIndex + 1;
        unit.size = blocks * blockSize;
        for (std::size_t i = 0; i < blocks; ++i) {
            std::memcpy(unit.input + i * blockSize, file_.pool.blocks[plan.inputIndex + i], blockSize);
        }
        unit.last = unitsLeftToRead_ == 0;
        cutUnit(unit, true);
        handOut(unit);
    }

    // Cuts a unit into pieces, gives each its room and the state it is expected to start from.
    void cutUnit(Unit& unit, bool first) {
        const std::uint8_t* text = unit.input;
        unit.head = first ? 0 : findCut(inputCode_, text, 0, unit.size);
        unit.pieceCount = 0;
        std::size_t begin = unit.head;
        while (begin < unit.size) {
            const std::size_t target = begin + pieceBytes_;
            const std::size_t end = target >= unit.size ? unit.size : findCut(inputCode_, text, target, unit.size);
            assert(unit.pieceCount < unit.pieces.size());
            Piece& piece = unit.pieces[unit.pieceCount];
            piece.begin = begin;
            piece.end = end;
            piece.last = unit.last && end == unit.size;
            piece.area = unit.output + 2 * begin + pieceSlack * unit.pieceCount;
            piece.room = 2 * (end - begin) + pieceSlack;
            piece.done = false;
            piece.expected = start_;
            if (first && begin == 0) piece.expected.byteOrderMarkChecked = !startsUnchecked_;
            ++unit.pieceCount;
            begin = end;
        }
    }

    // The modes of JIS at a cut: the converter run over the text just before it, from the state
    // of a text's start, its output thrown away. Right whenever an escape, SO or SI comes in that
    // stretch, and for text whose runs and shifts all close before the end of a line.
    ConversionState expectedJisState(const Unit& unit, const Piece& piece, std::uint8_t* scratch) const {
        ConversionState state = piece.expected;
        if (piece.begin == 0) return state;
        const std::uint8_t* text = unit.input;
        std::size_t from = piece.begin > jisLookBack ? piece.begin - jisLookBack : 0;
        if (from != 0) {
            const void* found = std::memchr(text + from, '\n', piece.begin - from);
            if (found != nullptr) from = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - text) + 1;
        }
        for (;;) {
            const SpanResult result =
                converter_(InputSpan(text + from, piece.begin - from), OutputSpan(scratch, scratchBytes), state, false);
            from += result.read;
            if (result.stop != ConversionStop::outputFull) return state;
        }
    }

    // Called with the lock held. Hands the unit's pieces to the workers and wakes as many of the
    // idle ones as there are pieces, and the main thread if it waits for this unit.
    void handOutLocked(Unit& unit, std::size_t& workersToWake, bool& wakeMain) {
        for (std::size_t i = 0; i < unit.pieceCount; ++i) {
            tasks_[(taskFirst_ + taskCount_) % tasks_.size()] = {&unit, i};
            ++taskCount_;
        }
        unit.ready = true;
        workersToWake = std::min<std::size_t>(unit.pieceCount, idleWorkers_);
        wakeMain = mainAwaits_ == &unit;
    }

    void handOut(Unit& unit) {
        std::size_t workersToWake = 0;
        bool wakeMain = false;
        {
            std::lock_guard lock(mutex_);
            handOutLocked(unit, workersToWake, wakeMain);
        }
        for (std::size_t i = 0; i < workersToWake; ++i) workerWake_.notify_one();
        if (wakeMain) mainWake_.notify_one();
    }

    static void* workerBody(void* run) {
        static_cast<ParallelRun*>(run)->convertPieces();
        return nullptr;
    }
    static void* readerBody(void* run) {
        static_cast<ParallelRun*>(run)->readUnits();
        return nullptr;
    }

    bool startThread(void* (*body)(void*)) {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) return false;
        pthread_attr_setstacksize(&attributes, threadStackBytes);
        pthread_t thread;
        const int failure = pthread_create(&thread, &attributes, body, this);
        pthread_attr_destroy(&attributes);
        if (failure != 0) return false;
        threads_.push_back(thread);
        return true;
    }

    // Starts the workers, then the reader. False, with no thread left running and nothing read
    // past the first chunk, where not even one worker and the reader could be started (a limit
    // on processes or on the address space, say): the one-thread road then converts the file
    // from where it stands. Fewer workers do the same work.
    bool startThreads() {
        // Signals stay with the main thread, which acts on them at its safe points.
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        const unsigned workers = std::max(1u, settings_.threads);
        for (unsigned i = 0; i < workers; ++i) {
            if (!startThread(workerBody)) break;
        }
        bool started = !threads_.empty();
        if (started && unitsLeftToRead_ > 0) started = startThread(readerBody);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (!started) stopThreads();
        return started;
    }

    void stopThreads() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        workerWake_.notify_all();
        readerWake_.notify_all();
        for (const pthread_t thread : threads_) pthread_join(thread, nullptr);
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
                readerAwaits_ = &unit;
                readerWake_.wait(lock, [&] { return stopping_ || !unit.taken; });
                readerAwaits_ = nullptr;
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
            unit.readError = port_.readInputInto(unit.input, static_cast<std::uint32_t>(count));
            unit.binary = unit.readError == 0 && readMakesBinary(nulMeansBinary_, inputCode_, unit.input, count);
            if (unit.readError == 0) cutUnit(unit, false);
            handOut(unit);
            if (unit.readError != 0) return;
        }
    }

    void convertPieces() {
        std::uint8_t* scratch = nullptr;
        {
            std::lock_guard lock(mutex_);
            scratch = scratch_[nextScratch_++];
        }
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                ++idleWorkers_;
                workerWake_.wait(lock, [&] { return stopping_ || taskCount_ != 0; });
                --idleWorkers_;
                if (stopping_) return;
                task = tasks_[taskFirst_];
                taskFirst_ = (taskFirst_ + 1) % tasks_.size();
                --taskCount_;
            }
            Unit& unit = *task.unit;
            Piece& piece = unit.pieces[task.piece];
            // Memory that runs out here (only a piece whose output outgrows its room asks for
            // any) must not end the process from a worker: the piece is left for the main
            // thread, which converts it again within the memory it has.
            try {
                if (readsJis_) piece.expected = expectedJisState(unit, piece, scratch);
                piece.reached = piece.expected;
                piece.converted = convertPiece(converter_, unit.input + piece.begin, piece.end - piece.begin,
                                               piece.area, piece.room, piece.overflow, piece.reached, piece.last);
                piece.failed = false;
            } catch (const std::bad_alloc&) {
                piece.failed = true;
            }
            bool wakeMain = false;
            {
                std::lock_guard lock(mutex_);
                piece.done = true;
                wakeMain = mainAwaits_ == &piece;
            }
            if (wakeMain) mainWake_.notify_one();
        }
    }

    // The main thread waits for one unit or piece, and only its completion wakes it.
    template <class Ready>
    void await(const void* awaited, Ready ready) {
        std::unique_lock lock(mutex_);
        if (ready()) return;
        mainAwaits_ = awaited;
        mainWake_.wait(lock, ready);
        mainAwaits_ = nullptr;
    }

    // The output waits as runs in the buffers that hold it (after the bytes kept in block 0)
    // until a unit is done, and goes out in large writes straight from them.
    void addRun(const std::uint8_t* bytes, std::size_t count) {
        if (count == 0) return;
        runs_.push_back({bytes, count});
        if (runs_.size() == runs_.capacity()) flushOrStop();
    }

    // A flush from the middle of a unit; a stopped output is noticed at its next flush.
    void flushOrStop() {
        if (!flush()) outputGone_ = true;
    }

    // Writes the whole blocks of what waits, in order: the bytes kept in block 0, then the runs;
    // what is left, less than a block, goes into block 0, as the block road leaves it. False
    // when the reader of the output has gone. Afterwards no run is held, and the main thread's
    // own output buffer is free again.
    bool flush() {
        if (outputGone_) return false;
        sequence_.clear();
        if (staged_ != 0) sequence_.push_back({file_.pool.blocks[0], staged_});
        std::size_t total = staged_;
        for (const OutputRun& run : runs_) {
            sequence_.push_back(run);
            total += run.count;
        }
        runs_.clear();
        ownUsed_ = 0;
        std::size_t index = 0;
        std::size_t offset = 0;
        for (std::size_t left = total - total % blockSize; left > 0;) {
            std::size_t portionLeft = std::min(left, blocksPerWrite * blockSize);
            left -= portionLeft;
            portion_.clear();
            while (portionLeft > 0) {
                const OutputRun& run = sequence_[index];
                const std::size_t taken = std::min(run.count - offset, portionLeft);
                portion_.push_back({run.bytes + offset, taken});
                portionLeft -= taken;
                offset += taken;
                if (offset == run.count) {
                    ++index;
                    offset = 0;
                }
            }
            if (!port_.writeRuns(file_, portion_.data(), portion_.size())) {
                file_.plan.outputStopped = true;
                outputGone_ = true;
                staged_ = 0;
                return false;
            }
        }
        // The rest: where nothing was written, block 0's own bytes stay where they are.
        std::size_t kept = 0;
        for (; index < sequence_.size(); ++index, offset = 0) {
            const OutputRun& run = sequence_[index];
            if (run.bytes != file_.pool.blocks[0])
                std::memcpy(file_.pool.blocks[0] + kept, run.bytes + offset, run.count - offset);
            kept += run.count - offset;
        }
        staged_ = kept;
        return true;
    }

    // Text converted by the main thread from the true state, into its own buffer.
    ConversionStop convertHere(const std::uint8_t* input, std::size_t size, bool last) {
        std::size_t read = 0;
        for (;;) {
            const SpanResult result =
                converter_(InputSpan(input + read, size - read),
                           OutputSpan(ownOutput_ + ownUsed_, outputRoom() - ownUsed_), state_, last);
            read += result.read;
            const std::uint8_t* const written = ownOutput_ + ownUsed_;
            ownUsed_ += result.written;
            addRun(written, result.written);
            if (result.stop != ConversionStop::outputFull) return result.stop;
            // The buffer is full: what it holds goes out, and the conversion goes on in it.
            if (!flush()) return ConversionStop::outputFull;
        }
    }

    ConversionStop commitPiece(Piece& piece, const Unit& unit) {
        await(&piece, [&] { return piece.done; });
        if (piece.failed || !sameState(piece.expected, state_)) {
            return convertHere(unit.input + piece.begin, piece.end - piece.begin, piece.last);
        }
        state_ = piece.reached;
        addRun(piece.converted.output, piece.converted.written);
        return piece.converted.stop;
    }

    ConversionStop commitAll() {
        for (std::size_t index = 0;; ++index) {
            Unit& unit = units_[index % unitSlots];
            await(&unit, [&] { return unit.ready; });
            // Where the one-thread road reads this chunk: the whole blocks before it are out.
            if (unit.readError != 0 || unit.binary) {
                if (!flush()) return ConversionStop::outputFull;
                if (unit.readError != 0) port_.failAtRead(unit.readError);
                const ConversionStop stop = convertHere(nullptr, 0, true);
                file_.nulByteRead = true;
                return stop == ConversionStop::outputFull ? stop : ConversionStop::inputEnd;
            }
            ConversionStop stop = ConversionStop::inputEnd;
            if (unit.head != 0) stop = convertHere(unit.input, unit.head, unit.last && unit.head == unit.size);
            for (std::size_t i = 0; i < unit.pieceCount && stop == ConversionStop::inputEnd; ++i) {
                stop = commitPiece(unit.pieces[i], unit);
            }
            if (stop != ConversionStop::inputEnd || unit.last) return stop;
            // Its buffers are given back: what waits in them goes out first.
            if (!flush()) return ConversionStop::outputFull;
            bool wakeReader = false;
            {
                std::lock_guard lock(mutex_);
                unit.taken = false;
                unit.ready = false;
                wakeReader = readerAwaits_ == &unit;
            }
            if (wakeReader) readerWake_.notify_one();
        }
    }

    // The file is the main thread's; the reader reads through the port alone.
    FileConversion& file_;
    FilePort& port_;
    SpanConverter converter_;
    bool readsJis_;
    std::uint8_t inputCode_;
    ConversionState start_;
    ParallelSettings settings_;
    std::size_t capacity_;
    std::size_t pieceBytes_ = 0;
    std::size_t maxPieces_ = 0;
    std::int64_t unitsLeftToRead_;
    bool nulMeansBinary_;
    // UTF-8 input at the start of the text, where a byte order mark is stepped over. Every other
    // reader leaves the mark's flag alone, so it is set for them from the start.
    bool startsUnchecked_;

    Reservation memory_;
    Unit units_[unitSlots];
    std::vector<std::uint8_t*> scratch_;  // one a worker
    std::size_t nextScratch_ = 0;         // the next worker to start takes this one

    std::mutex mutex_;
    // Each waits for its own: the main thread for the unit or piece it takes next, the reader for
    // the slot it fills next, idle workers for a piece (one woken per piece handed out).
    std::condition_variable mainWake_;
    std::condition_variable readerWake_;
    std::condition_variable workerWake_;
    const void* mainAwaits_ = nullptr;
    const Unit* readerAwaits_ = nullptr;
    std::size_t idleWorkers_ = 0;
    std::vector<Task> tasks_;  // a ring of the pieces handed out and not yet taken
    std::size_t taskFirst_ = 0;
    std::size_t taskCount_ = 0;
    bool stopping_ = false;
    std::vector<pthread_t> threads_;

    ConversionState state_;  // the true state at the end of the text committed so far
    std::uint8_t* ownOutput_ = nullptr;
    std::size_t ownUsed_ = 0;
    std::vector<OutputRun> runs_;      // the output that waits, after block 0's bytes
    std::vector<OutputRun> sequence_;  // block 0's bytes and the runs, as a flush takes them
    std::vector<OutputRun> portion_;   // one write of a flush
    std::size_t staged_ = 0;           // the bytes kept in block 0
    bool outputGone_ = false;
};

}  // namespace

unsigned parallelThreadCount(unsigned setting) {
    if (setting != 0) return setting;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online < 1 ? 1u : std::min(static_cast<unsigned>(online), threadCap);
}

std::optional<ConversionStop> convertInParallel(FileConversion& file, SpanConverter converter, bool readsJis,
                                                const ConversionSettings& conversion,
                                                const ParallelSettings& settings) {
    ParallelRun run(file, converter, readsJis, conversion, settings);
    return run.run();
}

bool dispatchParallelConversion(FileConversion& file) {
    if (file.isBinary || !file.plan.streaming || !file.atStartOfText) return false;
    // The first chunk is in the pool; at least one more chunk follows it.
    if (file.plan.sizeLeft < file.pool.capacity) return false;
    // Asked only of a file that could take the parallel road: a small file costs no system call.
    const unsigned threads = parallelThreadCount(file.settings.threadCount);
    if (threads < 2) return false;
    const SpanConverter converter = fileConverter(file).overSpan;
    if (converter == nullptr) return false;  // a copy
    const std::optional<ConversionStop> stop = convertInParallel(
        file, converter, file.inputCode == codeJis, conversionSettingsOf(file), ParallelSettings{threads, 0});
    if (!stop) return false;  // no thread could be started: the one-thread road
    file.unconvertibleFound = *stop == ConversionStop::unconvertible;
    return true;
}

}  // namespace xel
