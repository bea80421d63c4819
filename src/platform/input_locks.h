// The lock on the input, by what the run does with it: a run that rewrites the file holds it
// alone, a run that only reads it shares it with every other reader. No lock is ever waited for.
#pragma once
#include <cstdint>

#include "platform/error_codes.h"
#include "platform/handles.h"

namespace xel {

enum class LockKind : std::uint8_t {
    shared,     // the file is only read (its converted text goes to standard output)
    exclusive,  // the file is rewritten (in place or through the temporary file)
};

// A flock of kind on the input, held until the handle is closed, taken without waiting: inUse
// when another process holds a lock that refuses it (any lock refuses a rewrite, an exclusive one
// a reader). A file system without locks takes none.
DosError lockForConversion(Handle handle, LockKind kind, bool& inUse);

// Whether a lock of kind on the file open on handle would be refused now, told from the locks
// the host lists (/proc/locks on Linux) without taking one, so that a dry run never makes a real
// run skip a file. Where the host lists no locks, or the list cannot be read, none is predicted.
bool wouldBeRefused(Handle handle, LockKind kind);

}  // namespace xel
