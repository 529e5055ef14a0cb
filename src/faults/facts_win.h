#pragma once

#include <windows.h>

#include <vector>

#include "faults/report.h"

namespace trellium::faults {

// The modules whose frames a report passes over to where a fault came from:
// the C runtimes whose ends come to the handler, and the system's modules
// that raise software exceptions (RaiseException, for C++ exceptions).
struct PassedModules {
  std::vector<HMODULE> runtimes;
  std::vector<HMODULE> raisers;
};

// What a report says of a fault, taken from the faulting thread's exception
// record and context while that thread waits. The report of a C runtime's
// end starts at the caller of the runtime, a raised exception's (C++, heap
// corruption) at the caller of RaiseException. Reads the thread's stack only
// inside the committed memory that holds its stack pointer, so a broken stack
// ends the walk instead of faulting again.
Facts factsOf(const EXCEPTION_RECORD& record, const CONTEXT& context, DWORD threadId, const PassedModules& passed);

}  // namespace trellium::faults
