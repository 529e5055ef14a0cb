#include "servicemanager/own_stop_request.h"

namespace trellium::servicemanager {

bool shouldRequestOwnStop(const RunProgress& run, std::uint32_t serviceProcessId, std::uint32_t ownProcessId) {
  if (run.stopTaken || run.stoppedReported) return false;
  return serviceProcessId == ownProcessId;
}

}  // namespace trellium::servicemanager
