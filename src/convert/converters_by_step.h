// The converters that have fast kernels, run by their character steps alone: the definition that
// the kernels are held to. Only the agreement tests call them; the program runs the converters
// of converters.h.
#pragma once

namespace xel {

void sjisToEucByStep();
void eucToSjisByStep();
void sjisToUtf8ByStep();
void utf8ToSjisByStep();
void eucToUtf8ByStep();
void jisToUtf8ByStep();
void utf8ToEucByStep();

}  // namespace xel
