// The least a service host of the engine can be: the dispatcher, a control
// handler, RUNNING reported, then the engine's Start; a stop request calls
// the engine's Stop, and STOPPED follows once Start has returned. The
// benchmark starts it and trellium.exe's service the same way, so what the
// service manager and the engine cost alike drops out of the comparison.
//
//   floor_service.exe NAME DIR [IDLE_THREADS]
//     NAME: its registered name; DIR: the folder whose engine settings and
//     journal it uses; IDLE_THREADS: threads made first that only wait
#include <windows.h>

#include <cstdint>

#include "idle_threads.h"

extern "C" {
__declspec(dllimport) std::int32_t Start();
__declspec(dllimport) void Stop();
}

namespace {

wchar_t* serviceName = nullptr;
SERVICE_STATUS_HANDLE statusHandle = nullptr;

void report(DWORD state, std::int32_t engineResult = 0) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  status.dwWin32ExitCode = engineResult == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  status.dwServiceSpecificExitCode = static_cast<DWORD>(engineResult);
  // A refused report leaves nothing to do but go on: the driver sees the
  // state the service manager kept and fails the round.
  SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI handleControl(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      report(SERVICE_STOP_PENDING);
      Stop();  // releases the engine's Start, after which STOPPED is reported
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE: return NO_ERROR;
    default: return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI serviceMain(DWORD, wchar_t**) {
  statusHandle = RegisterServiceCtrlHandlerExW(serviceName, &handleControl, nullptr);
  // Without a handler no status can be reported: the process ends, and the
  // driver's wait for the engine's Start fails the round.
  if (statusHandle == nullptr) ExitProcess(GetLastError());
  report(SERVICE_RUNNING);
  report(SERVICE_STOPPED, Start());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 && argc != 4) return ERROR_BAD_ARGUMENTS;
  if (argc == 4) makeIdleThreads(argv[3]);
  serviceName = argv[1];
  if (!SetCurrentDirectoryW(argv[2])) return static_cast<int>(GetLastError());
  SERVICE_TABLE_ENTRYW table[] = {{serviceName, &serviceMain}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherW(table)) return static_cast<int>(GetLastError());
  return 0;
}
