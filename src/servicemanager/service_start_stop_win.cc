#include <windows.h>

#include "diagnostics/system_error.h"
#include "servicemanager/own_stop_request.h"
#include "servicemanager/service.h"
#include "servicemanager/service_database.h"
#include "servicemanager/service_process.h"
#include "servicemanager/service_runner.h"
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
  // The old process may still run after its service reported SERVICE_STOPPED;
  // a new instance starts only once it is gone, so nothing left in it can
  // reach the new one.
  auto instance = openServiceProcess(opened->service.get());
  if (!instance) return std::unexpected(instance.error());
  if (auto stopped = stopAndWaitForProcessEnd(opened->service.get(), config_.Name, instance->get()); !stopped) {
    return stopped;
  }
  return startService(*opened);
}

diagnostics::Status Service::RequestOwnStop() const {
  auto opened = openForControl(config_.Name);
  if (!opened) return std::unexpected(opened.error());
  auto processId = serviceProcessId(opened->service.get());
  if (!processId) return std::unexpected(processId.error());
  // Asked after the query: a run that has not stopped by now had not when
  // the query saw the service's process.
  if (!shouldRequestOwnStop(ownRunProgress(), *processId, GetCurrentProcessId())) return {};
  return stopAndWait(opened->service.get(), config_.Name);
}

}  // namespace trellium::servicemanager
