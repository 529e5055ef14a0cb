#include "servicemanager/process_origin.h"

#include <algorithm>

#include "diagnostics/ascii_case.h"

namespace trellium::servicemanager {

bool startedByServiceManager(const std::vector<ProcessEntry>& processes, std::uint64_t parentId, bool underWine) {
  auto parent = std::ranges::find(processes, parentId, &ProcessEntry::processId);
  if (parent == processes.end()) return false;
  return (underWine || parent->sessionId == 0) && diagnostics::equalsIgnoringAsciiCase(parent->imageName, "services.exe");
}

}  // namespace trellium::servicemanager
