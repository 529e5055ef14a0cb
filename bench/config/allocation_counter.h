#pragma once

#include <cstddef>

namespace trellium::bench {

// The most bytes held by the program's allocations at once since the last
// startPeak(), beyond what was held then. Counts every operator new of the
// benchmark program, the libraries' included.
void startPeak();
std::size_t peakBytes();

}  // namespace trellium::bench
