#include "servicemanager/service_process.h"

#include "diagnostics/system_error.h"

namespace trellium::servicemanager {

std::expected<DWORD, diagnostics::Error> serviceProcessId(SC_HANDLE service) {
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof(status),
                            &needed)) {
    return std::unexpected(diagnostics::systemError(GetLastError()));
  }
  return status.dwProcessId;
}

std::expected<winapi::UniqueProcess, diagnostics::Error> openServiceProcess(SC_HANDLE service) {
  auto processId = serviceProcessId(service);
  if (!processId) return std::unexpected(processId.error());
  if (*processId == 0) return winapi::UniqueProcess();
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, *processId);
  if (process == nullptr) {
    DWORD code = GetLastError();
    // The id names no process any more: it has ended already.
    if (code == ERROR_INVALID_PARAMETER) return winapi::UniqueProcess();
    return std::unexpected(diagnostics::systemError(code));
  }
  return winapi::UniqueProcess(winapi::noteOpened(winapi::HandleKind::Process, process, SYNCHRONIZE));
}

}  // namespace trellium::servicemanager
