#include "servicemanager/service_status_win.h"

namespace trellium::servicemanager {

namespace {

constexpr DWORD kAcceptedWhileRunning = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;

}  // namespace

SERVICE_STATUS serviceStatusRecord(const StatusReport& report) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = static_cast<DWORD>(report.state);
  status.dwControlsAccepted = report.state == ServiceState::kRunning ? kAcceptedWhileRunning : 0;
  const ExitCode& exit = report.exitCode;
  status.dwWin32ExitCode = exit.code == 0 ? NO_ERROR : exit.serviceSpecific ? ERROR_SERVICE_SPECIFIC_ERROR : exit.code;
  status.dwServiceSpecificExitCode = exit.serviceSpecific ? exit.code : 0;
  return status;
}

}  // namespace trellium::servicemanager
