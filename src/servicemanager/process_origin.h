#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/error.h"

namespace trellium::servicemanager {

// One entry of the system's process list, as far as the origin test needs it.
struct ProcessEntry {
  std::uint64_t processId = 0;
  std::uint32_t sessionId = 0;
  std::string imageName;  // UTF-8
};

// Whether the service control manager started the process whose parent has
// `parentId`: the first entry with that id is "services.exe" (in any case) in
// session 0. Under Wine, every process runs in session 1, services.exe too, so
// there the image name alone decides. A parent that has gone is not it.
bool startedByServiceManager(const std::vector<ProcessEntry>& processes, std::uint64_t parentId, bool underWine);

// Whether the test below could be made, decided once while the program is
// loaded and before main runs: when a system query failed, the error reads
// "cannot tell how the process was started: " and the system's text. The
// program's entry acts on it before anything else.
diagnostics::Status processOriginKnown();

// True unless the service control manager started this process; decided with
// processOriginKnown. A process whose origin is unknown counts as interactive.
bool isInteractive();

}  // namespace trellium::servicemanager
