#pragma once

#include <windows.h>

#include <cstdint>

namespace trellium::servicemanager {

// Service states and controls as the service control manager numbers them.
enum class ServiceState : std::uint32_t { kStopped = 1, kStartPending = 2, kStopPending = 3, kRunning = 4 };

namespace control {
inline constexpr std::uint32_t kStop = 1;
inline constexpr std::uint32_t kInterrogate = 4;
inline constexpr std::uint32_t kShutdown = 5;
}  // namespace control

// The exit code the runner carries: a number, and whether it is the service's
// own (reported as ERROR_SERVICE_SPECIFIC_ERROR with the number beside it).
struct ExitCode {
  std::uint32_t code = 0;
  bool serviceSpecific = true;
  bool operator==(const ExitCode&) const = default;
};

// One status report, as the service control manager receives it.
struct StatusReport {
  ServiceState state = ServiceState::kStopped;
  ExitCode exitCode;
  bool operator==(const StatusReport&) const = default;
};

// A control as the control handler receives it.
struct ControlRequest {
  std::uint32_t code = 0;
  std::uint32_t eventType = 0;
  void* eventData = nullptr;
};

// The record that SetServiceStatus gets for one report: an own-process
// service that accepts stop and shutdown only while running, with check point
// and wait hint 0. An exit code of 0 is NO_ERROR; a service-specific one is
// ERROR_SERVICE_SPECIFIC_ERROR with the code beside it; any other is the
// system's code itself.
SERVICE_STATUS serviceStatusRecord(const StatusReport& report);

}  // namespace trellium::servicemanager
