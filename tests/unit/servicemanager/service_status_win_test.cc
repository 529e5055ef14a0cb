#include "servicemanager/service_status_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trellium::servicemanager {
namespace {

// Every report of the runner, as the service control manager receives it.
TEST(ServiceStatusRecord, StatesAndExitCodes) {
  struct Case {
    std::string name;
    StatusReport report;
    DWORD accepted;
    DWORD win32ExitCode;
    DWORD serviceExitCode;
  };
  const std::vector<Case> cases = {
      {"start pending", {ServiceState::kStartPending, {}}, 0, NO_ERROR, 0},
      {"running", {ServiceState::kRunning, {}}, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN, NO_ERROR, 0},
      {"stop pending", {ServiceState::kStopPending, {}}, 0, NO_ERROR, 0},
      {"stopped", {ServiceState::kStopped, {}}, 0, NO_ERROR, 0},
      {"stopped after a failed start", {ServiceState::kStopped, {1, true}}, 0, ERROR_SERVICE_SPECIFIC_ERROR, 1},
      {"stopped after a failed stop", {ServiceState::kStopped, {2, true}}, 0, ERROR_SERVICE_SPECIFIC_ERROR, 2},
      {"stopped after a refusal with its code", {ServiceState::kStopped, {ERROR_INVALID_HANDLE, true}}, 0,
       ERROR_SERVICE_SPECIFIC_ERROR, ERROR_INVALID_HANDLE},
      {"stopped after a refusal without a code", {ServiceState::kStopped, {ERROR_EXCEPTION_IN_SERVICE, true}}, 0,
       ERROR_SERVICE_SPECIFIC_ERROR, ERROR_EXCEPTION_IN_SERVICE},
      {"stopped with a system code", {ServiceState::kStopped, {ERROR_EXCEPTION_IN_SERVICE, false}}, 0,
       ERROR_EXCEPTION_IN_SERVICE, 0},
      {"stopped with system code 0", {ServiceState::kStopped, {0, false}}, 0, NO_ERROR, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SERVICE_STATUS status = serviceStatusRecord(c.report);
    EXPECT_EQ(status.dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(c.report.state));
    EXPECT_EQ(status.dwControlsAccepted, c.accepted);
    EXPECT_EQ(status.dwWin32ExitCode, c.win32ExitCode);
    EXPECT_EQ(status.dwServiceSpecificExitCode, c.serviceExitCode);
    EXPECT_EQ(status.dwCheckPoint, 0u);
    EXPECT_EQ(status.dwWaitHint, 0u);
  }
}

}  // namespace
}  // namespace trellium::servicemanager
