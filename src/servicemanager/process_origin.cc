#include "servicemanager/process_origin.h"

#include <algorithm>

namespace trellium::servicemanager {

namespace {

bool equalsIgnoringAsciiCase(const std::string& text, std::string_view expected) {
  return std::ranges::equal(text, expected, [](char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

}  // namespace

bool startedByServiceManager(const std::vector<ProcessEntry>& processes, std::uint64_t parentId, bool underWine) {
  auto parent = std::ranges::find(processes, parentId, &ProcessEntry::processId);
  if (parent == processes.end()) return false;
  return (underWine || parent->sessionId == 0) && equalsIgnoringAsciiCase(parent->imageName, "services.exe");
}

}  // namespace trellium::servicemanager
