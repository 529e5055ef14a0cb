#pragma once

#include <cstdint>

namespace trellium::servicemanager {

// How far this process's service run has come.
struct RunProgress {
  bool stopTaken = false;        // a stop or shutdown control has been taken
  bool stoppedReported = false;  // SERVICE_STOPPED has been reported, or is being
  bool operator==(const RunProgress&) const = default;
};

// Whether the engine worker, its engine done, may ask the service control
// manager to stop the service: not once its own run has taken a stop or
// shutdown or reported SERVICE_STOPPED, and only while the service runs in
// this very process. Past that point a restart may have started the service
// again in another process, and the request would stop that instance.
bool shouldRequestOwnStop(const RunProgress& run, std::uint32_t serviceProcessId, std::uint32_t ownProcessId);

}  // namespace trellium::servicemanager
