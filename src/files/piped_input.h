// Standard input from a pipe or a socket: converted as it arrives, with the verdict and the
// bytes of a disk file that holds the same bytes, in bounded memory, never copied to disk.
#pragma once

namespace xel {

void convertPipedInput();

}  // namespace xel
