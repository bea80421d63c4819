// What lives for the whole run in the file layer, and the one reset of everything a run starts
// with. The block pool also lives for the run; it is allocated once and never freed, so a reset
// leaves it, and allocateBlockPool sizes it again.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "files/block_pool.h"
#include "platform/handles.h"

namespace xel {

using FileKey = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
// A name in a directory: the directory's device and inode, and the name.
using NameKey = std::tuple<std::uint64_t, std::uint64_t, std::string>;

struct RunState {
    // The blocks every converted byte of the run passes through: sized once, before the first
    // file, and never freed; each file's FileConversion holds it.
    BlockPool pool;
    // The files this run has converted, and the names a dry run's temporary file would have
    // replaced (converted_files.h).
    std::set<FileKey> convertedFiles;
    std::set<NameKey> convertedNames;
    // The input of the last file, left open and locked until the next file starts (startFile);
    // none when it was closed with its file.
    Handle inputLeftOpen = -1;
    // The last file's Converting line waits for its result: the run ended while it was converted.
    bool statusLineOpen = false;
};

extern RunState runState;

// Test seam: back to the state a run starts in, for a process that goes through many runs (the
// tests' listener; the program plays one run): the run's record, the report's state, and the
// input the last file left open (startFile).
void startRunForTests();

}  // namespace xel
