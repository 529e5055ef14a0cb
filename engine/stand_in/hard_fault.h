#pragma once

#include <cstdint>

#include "settings.h"

namespace stand_in {

// Whether `mode` is one of the hard faults, which never return.
bool isHardFault(CallMode mode);

// Ends the process the way `mode` says, on the calling thread or, with
// `onOwnThread`, on a thread made for it while the caller waits. `exitStatus`
// is what the Exit mode ends the process with.
[[noreturn]] void failHard(CallMode mode, bool onOwnThread, std::uint32_t exitStatus);

}  // namespace stand_in
