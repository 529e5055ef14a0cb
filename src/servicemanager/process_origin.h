#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// True unless the service control manager started this process. Decided once,
// while the program is loaded and before main runs; a process whose origin
// cannot be queried ends there with status 2 and the system's text.
bool isInteractive();

}  // namespace trellium::servicemanager
