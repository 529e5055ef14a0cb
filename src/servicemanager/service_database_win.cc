#include "servicemanager/service_database.h"

#include "diagnostics/system_error.h"
#include "winapi/utf16.h"

namespace trellium::servicemanager {

using diagnostics::Error;
using winapi::HandleKind;

std::expected<winapi::UniqueServiceManager, Error> connectServiceManager(DWORD access) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, access);
  if (manager == nullptr) return std::unexpected(diagnostics::systemError(GetLastError()));
  return winapi::UniqueServiceManager(winapi::noteOpened(HandleKind::ServiceManager, manager, access));
}

std::expected<winapi::UniqueService, Error> openService(const winapi::UniqueServiceManager& manager,
                                                        std::string_view name, DWORD access) {
  SC_HANDLE service = OpenServiceW(manager.get(), winapi::toUtf16(name).c_str(), access);
  if (service == nullptr) return std::unexpected(diagnostics::systemError(GetLastError()));
  return winapi::UniqueService(winapi::noteOpened(HandleKind::Service, service, access));
}

std::expected<ControlledService, Error> openForControl(std::string_view name) {
  auto manager = connectServiceManager(kControlManagerAccess);
  if (!manager) return std::unexpected(manager.error());
  auto service = openService(*manager, name, kControlServiceAccess);
  if (!service) return std::unexpected(service.error());
  return ControlledService{std::move(*manager), std::move(*service)};
}

}  // namespace trellium::servicemanager
