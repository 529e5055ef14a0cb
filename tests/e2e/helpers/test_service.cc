// A minimal service for the control-action tests, registered under a name of
// the test's own. It reports running and stops on SERVICE_CONTROL_STOP.
//
//   test_service.exe                     stops when asked
//   test_service.exe ignore-stop EVENT   takes the stop control, reports stop
//                                        pending and stays there, so a stop
//                                        runs into its deadline; it stops once
//                                        the named event EVENT is set
//   test_service.exe linger STOPPED END  stops when asked, sets the named
//                                        event STOPPED once it has reported
//                                        stopped, and its process ends only
//                                        once the named event END is set
#include <windows.h>

#include <cwchar>

namespace {

bool ignoreStop = false;
SERVICE_STATUS_HANDLE statusHandle = nullptr;
HANDLE stopRequested = nullptr;

void report(DWORD state) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI handle(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
      if (ignoreStop) {
        report(SERVICE_STOP_PENDING);
      } else {
        SetEvent(stopRequested);
      }
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI serviceMain(DWORD, wchar_t**) {
  statusHandle = RegisterServiceCtrlHandlerExW(L"", handle, nullptr);
  if (statusHandle == nullptr) return;
  report(SERVICE_RUNNING);
  WaitForSingleObject(stopRequested, INFINITE);
  report(SERVICE_STOPPED);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  ignoreStop = argc > 2 && std::wcscmp(argv[1], L"ignore-stop") == 0;
  bool linger = argc > 3 && std::wcscmp(argv[1], L"linger") == 0;
  stopRequested = CreateEventW(nullptr, TRUE, FALSE, ignoreStop ? argv[2] : nullptr);
  wchar_t name[] = L"";
  SERVICE_TABLE_ENTRYW table[] = {{name, serviceMain}, {nullptr, nullptr}};
  bool dispatched = StartServiceCtrlDispatcherW(table);
  if (linger) {
    SetEvent(CreateEventW(nullptr, TRUE, FALSE, argv[2]));
    WaitForSingleObject(CreateEventW(nullptr, TRUE, FALSE, argv[3]), INFINITE);
  }
  return dispatched ? 0 : 1;
}
