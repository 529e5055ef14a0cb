#pragma once

#include <windows.h>

#include <expected>

#include "diagnostics/error.h"
#include "winapi/service_handles.h"

namespace trellium::servicemanager {

// The id of the process that `service` (opened with SERVICE_QUERY_STATUS)
// runs in, 0 when it runs in none. Fails with the system's error.
std::expected<DWORD, diagnostics::Error> serviceProcessId(SC_HANDLE service);

// A handle to wait for the end of the process that `service` runs in now;
// empty when it runs in none or that process has already ended. Fails with
// the system's error of the query, or when the process may not be opened.
std::expected<winapi::UniqueProcess, diagnostics::Error> openServiceProcess(SC_HANDLE service);

}  // namespace trellium::servicemanager
