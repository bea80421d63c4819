// The one fixed sequence of a run. Returns the exit code.
#pragma once

namespace xel {

int runXel(int argumentCount, char** arguments);

}  // namespace xel
