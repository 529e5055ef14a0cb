#include <windows.h>

#include "diagnostics/system_error.h"
#include "servicemanager/service.h"
#include "servicemanager/service_database.h"
#include "servicemanager/stop_wait.h"

namespace trellium::servicemanager {

namespace {

diagnostics::Status startService(const ControlledService& opened) {
  if (!StartServiceW(opened.service.get(), 0, nullptr)) {
    return std::unexpected(diagnostics::systemError(GetLastError()));
  }
  return {};
}

}  // namespace

diagnostics::Status Service::Start() const {
  auto opened = openForControl(config_.Name);
  if (!opened) return std::unexpected(opened.error());
  return startService(*opened);
}

diagnostics::Status Service::Stop() const {
  auto opened = openForControl(config_.Name);
  if (!opened) return std::unexpected(opened.error());
  return stopAndWait(opened->service.get(), config_.Name);
}

diagnostics::Status Service::Restart() const {
  auto opened = openForControl(config_.Name);
  if (!opened) return std::unexpected(opened.error());
  if (auto stopped = stopAndWait(opened->service.get(), config_.Name); !stopped) return stopped;
  return startService(*opened);
}

}  // namespace trellium::servicemanager
