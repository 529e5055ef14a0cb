#pragma once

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

}  // namespace trellium::servicemanager
