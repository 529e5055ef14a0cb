#pragma once

#include <windows.h>

#include <cstddef>

#include "driver/outcome.h"

namespace trellium::bench {

// The process's private committed bytes. PROCESS_MEMORY_COUNTERS's
// PagefileUsage is that figure on Windows (the same as PrivateUsage of the
// _EX form), and the one Wine fills: from the Linux process's resident
// anonymous memory plus its swap; Wine leaves PrivateUsage at 0. `process`
// needs query and read rights.
Outcome<std::size_t> privateBytes(HANDLE process);

// How much that figure for this process grows when it writes `bytes` of new
// memory: shows whether the figure above follows real use.
Outcome<std::size_t> privateGrowthForWriting(std::size_t bytes);

// How much it grows for each idle thread this process starts: Wine keeps
// memory of its own for every thread, so hosts with more threads differ by
// this much a thread whatever they do.
Outcome<std::size_t> privateGrowthPerThread();

// The number of threads of the process with id `processId`.
Outcome<std::size_t> threadCount(DWORD processId);

}  // namespace trellium::bench
