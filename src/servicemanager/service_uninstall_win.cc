#include <windows.h>

#include "diagnostics/format.h"
#include "diagnostics/system_error.h"
#include "servicemanager/event_log_source.h"
#include "servicemanager/service.h"
#include "servicemanager/service_database.h"

namespace trellium::servicemanager {

diagnostics::Status Service::Uninstall() const {
  using diagnostics::Error;
  auto manager = connectServiceManager(SC_MANAGER_ALL_ACCESS);
  if (!manager) return std::unexpected(manager.error());
  auto service = openService(*manager, config_.Name, SERVICE_ALL_ACCESS);
  if (!service) {
    return std::unexpected(Error::foreign(diagnostics::sprintf("service %s is not installed", config_.Name)));
  }
  // The registration goes once the service has stopped and the last handle
  // to it is closed; a running service keeps running until then.
  if (!DeleteService(service->get())) return std::unexpected(diagnostics::systemError(GetLastError()));
  if (auto removed = removeEventLogSource(config_.Name); !removed) {
    return std::unexpected(
        Error::foreign(diagnostics::sprintf("RemoveEventLogSource() failed: %s", removed.error())));
  }
  return {};
}

}  // namespace trellium::servicemanager
