#include "driver/engine_journal.h"

#include <string_view>

#include "driver/clock.h"

namespace trellium::bench {

Outcome<> EngineJournal::clear() const {
  if (!DeleteFileW(path_.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return lastErrorOf("DeleteFileW");
  return {};
}

bool EngineJournal::holdsStartEnter() const {
  UniqueFile file(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  char buffer[4096];
  DWORD read = 0;
  if (!ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr)) return false;
  return std::string_view(buffer, read).find("start-enter") != std::string_view::npos;
}

Outcome<double> EngineJournal::waitForStartEnter(DWORD timeoutMs) const {
  const double deadline = nowMs() + timeoutMs;
  for (;;) {
    if (holdsStartEnter()) return nowMs();
    if (nowMs() > deadline) return std::unexpected(std::string("the engine's Start was not entered in time"));
    Sleep(1);
  }
}

}  // namespace trellium::bench
