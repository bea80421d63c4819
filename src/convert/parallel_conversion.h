// One large file converted on several threads, byte for byte as the one-thread road converts it.
//
// The input goes in units of the pool's capacity, exactly the chunks the one-thread road reads:
// a reader thread reads them ahead; each unit is cut into pieces where no character and,
// for the text seen so far, no shift state runs across (after an LF, else where the input code
// allows a cut), and worker threads convert the pieces over spans, each from the state it
// expects at its start. The main thread takes the pieces in file order: a piece converted from
// the state that the text before it really left is taken as it is; any other piece, and the
// few bytes before the first cut of a unit, the main thread converts itself from the true state.
// Its output goes through block 0 and writeBlock exactly as the block cursor writes it, block 0
// flushed each time it fills, and what the one-thread road does when it reads a chunk (a read
// error ends the run, a NUL ends the input) happens at the same place in the output.
#pragma once
#include <cstddef>
#include <optional>
#include <cstdint>

#include "convert/converters.h"
#include "convert/pair_table.h"

namespace xel {

struct FileConversion;  // file_conversion.h

struct ParallelSettings {
    unsigned threads = 2;  // worker threads beside the reader and the main thread
    // The size a piece is cut at; 0, as the program leaves it: the unit shared by the workers.
    // Tests cut small pieces so that every cut meets a character or an escape.
    std::size_t pieceBytesForTests = 0;
};

// Where the number of threads settles: the setting, or the online CPUs up to a cap.
unsigned parallelThreadCount(unsigned setting);

// The streaming file planned and analysed (its first chunk in the pool, the output open),
// converted on threads. Leaves its plan and nulByteRead as the block road leaves them.
// Nothing, with nothing read or written, where no thread could be started.
std::optional<ConversionStop> convertInParallel(FileConversion& file, SpanConverter converter, bool readsJis,
                                                const ConversionSettings& conversion, const ParallelSettings& settings);

// The pipeline's choice: a file that streams, of more than two chunks, converted between two
// codes, on more than one thread. Sets unconvertibleFound as dispatchConversion does and returns
// true; false when the file is for dispatchConversion.
bool dispatchParallelConversion(FileConversion& file);

}  // namespace xel
