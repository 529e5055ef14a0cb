#pragma once

#include <windows.h>

#include <expected>
#include <string_view>

#include "diagnostics/error.h"
#include "winapi/service_handles.h"

namespace trellium::servicemanager {

// The rights with which start, stop and restart connect and open the service.
inline constexpr DWORD kControlManagerAccess = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE;
inline constexpr DWORD kControlServiceAccess =
    SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_STOP;

// Connects to the local machine's active service database. Fails with the
// system's error.
std::expected<winapi::UniqueServiceManager, diagnostics::Error> connectServiceManager(DWORD access);

// Opens the service `name`. Fails with the system's error, for instance when
// no such service exists.
std::expected<winapi::UniqueService, diagnostics::Error> openService(const winapi::UniqueServiceManager& manager,
                                                                     std::string_view name, DWORD access);

// A service opened for start and stop. The members close in reverse order:
// the service first, then the connection.
struct ControlledService {
  winapi::UniqueServiceManager manager;
  winapi::UniqueService service;
};

// Connects and opens `name` with the rights of start, stop and restart. Fails
// with the system's error of the step that failed.
std::expected<ControlledService, diagnostics::Error> openForControl(std::string_view name);

}  // namespace trellium::servicemanager
