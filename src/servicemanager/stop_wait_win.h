#pragma once

#include <windows.h>

#include <chrono>
#include <string_view>

#include "diagnostics/error.h"

namespace trellium::servicemanager {

// How long past the stop timeout a stop still waits.
inline constexpr std::chrono::milliseconds kStopGrace{100};
// How often a stop looks at the service's state.
inline constexpr std::chrono::milliseconds kStopPollInterval{50};

// Sends the stop control to `service` (opened with SERVICE_STOP and
// SERVICE_QUERY_STATUS) and waits until it reports SERVICE_STOPPED, looking
// every 50 ms. Fails with the system's error of the control or of a status
// query, and with "service <name> did not stop within <N> ms", of kind
// kTimedOut, when the stop timeout plus 100 ms pass first.
diagnostics::Status stopAndWait(SC_HANDLE service, std::string_view name);

// As stopAndWait, then waits by the same deadline until `process` has ended:
// the process the service ran in before the stop, opened with SYNCHRONIZE;
// none when there is nothing to wait for. Past the deadline it fails as
// stopAndWait does.
diagnostics::Status stopAndWaitForProcessEnd(SC_HANDLE service, std::string_view name, HANDLE process);

}  // namespace trellium::servicemanager
