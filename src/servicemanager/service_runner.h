#pragma once

#include <windows.h>

#include <functional>

#include "diagnostics/error.h"
#include "servicemanager/own_stop_request.h"
#include "servicemanager/service_handler.h"

namespace trellium::servicemanager {

class Service;

// The calls that the runner makes to the service control manager from inside
// the service, with the system's signatures, so that tests can make them fail.
struct RunnerCalls {
  std::function<SERVICE_STATUS_HANDLE(LPCWSTR name, LPHANDLER_FUNCTION_EX handler, LPVOID context)>
      registerHandler;
  std::function<BOOL(SERVICE_STATUS_HANDLE handle, LPSERVICE_STATUS status)> setStatus;
};

// RegisterServiceCtrlHandlerExW and SetServiceStatus.
RunnerCalls systemRunnerCalls();

// Runs the service under the service control manager's dispatcher until it
// has stopped; blocks the calling thread, which makes the status reports.
// Returns the error that the registration of the control handler or the
// handler's Start or Stop met, else the dispatcher's own failure (for
// instance when the process was not started as a service), else none.
diagnostics::Status runService(Service& service, ServiceHandler& handler, RunnerCalls calls = systemRunnerCalls());

// Waits until this process's service has reported SERVICE_RUNNING, or its run
// has ended. Returns at once when no service run has begun.
void waitUntilServiceRunning();

// How far this process's service run has come; nothing taken or reported when
// no run has begun, SERVICE_STOPPED reported once it has ended.
RunProgress ownRunProgress();

}  // namespace trellium::servicemanager
