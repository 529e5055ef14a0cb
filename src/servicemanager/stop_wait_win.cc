#include "servicemanager/stop_wait_win.h"

#include <algorithm>

#include "diagnostics/format.h"
#include "diagnostics/system_error.h"
#include "servicemanager/stop_timeout.h"
#include "winapi/handles.h"

namespace trellium::servicemanager {

namespace {

using diagnostics::Error;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The timeout plus the grace, without overflow for the largest timeouts.
milliseconds waitSpan(milliseconds timeout) {
  return timeout > milliseconds::max() - kStopGrace ? milliseconds::max() : timeout + kStopGrace;
}

// `now` plus `span`, or the clock's end when that lies beyond it.
steady_clock::time_point deadlineAfter(steady_clock::time_point now, milliseconds span) {
  auto room = std::chrono::duration_cast<milliseconds>(steady_clock::time_point::max() - now);
  return span >= room ? steady_clock::time_point::max() : now + span;
}

// Milliseconds for a wait that ends at the deadline, rounded up so the wait
// does not end just short of it.
DWORD millisecondsUntil(steady_clock::time_point deadline) {
  auto left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now()).count();
  return static_cast<DWORD>(std::clamp<decltype(left)>(left, 0, INFINITE - 1));
}

diagnostics::Result<winapi::UniqueWaitableTimer> startPollTimer() {
  HANDLE timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  if (timer == nullptr) return std::unexpected(diagnostics::lastSystemError());
  winapi::UniqueWaitableTimer owner(timer);
  // Relative due time, in units of 100 ns.
  LARGE_INTEGER due{};
  due.QuadPart = -std::chrono::duration_cast<std::chrono::nanoseconds>(kStopPollInterval).count() / 100;
  if (!SetWaitableTimer(owner.get(), &due, static_cast<LONG>(kStopPollInterval.count()), nullptr, nullptr, FALSE)) {
    return std::unexpected(diagnostics::lastSystemError());
  }
  return owner;
}

// When a stop has to be over, and the span it was given.
struct StopDeadline {
  milliseconds span;
  steady_clock::time_point at;
};

Error notStoppedWithin(std::string_view name, milliseconds span) {
  return Error::foreign(diagnostics::sprintf("service %s did not stop within %d ms", name, span.count()),
                        diagnostics::ErrorKind::kTimedOut);
}

// Sends the stop control and polls until the service reports SERVICE_STOPPED;
// returns the deadline that the stop had.
diagnostics::Result<StopDeadline> stopAndPoll(SC_HANDLE service, std::string_view name) {
  SERVICE_STATUS status{};
  if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) return std::unexpected(diagnostics::lastSystemError());
  const milliseconds span = waitSpan(readStopTimeout());
  const StopDeadline deadline{span, deadlineAfter(steady_clock::now(), span)};
  DWORD state = status.dwCurrentState;
  if (state == SERVICE_STOPPED) return deadline;

  auto timer = startPollTimer();
  if (!timer) return std::unexpected(timer.error());
  while (state != SERVICE_STOPPED) {
    // A service still running at the deadline has not stopped: saying it did
    // would leave the caller believing a running service is gone.
    if (steady_clock::now() >= deadline.at) return std::unexpected(notStoppedWithin(name, span));
    DWORD waited = WaitForSingleObject(timer->get(), millisecondsUntil(deadline.at));
    if (waited == WAIT_TIMEOUT) continue;
    if (waited != WAIT_OBJECT_0) return std::unexpected(diagnostics::lastSystemError());
    if (steady_clock::now() >= deadline.at) continue;

    SERVICE_STATUS_PROCESS current{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&current), sizeof(current),
                              &needed)) {
      return std::unexpected(diagnostics::lastSystemError());
    }
    state = current.dwCurrentState;
  }
  return deadline;
}

}  // namespace

diagnostics::Status stopAndWait(SC_HANDLE service, std::string_view name) {
  auto stopped = stopAndPoll(service, name);
  if (!stopped) return std::unexpected(stopped.error());
  return {};
}

diagnostics::Status stopAndWaitForProcessEnd(SC_HANDLE service, std::string_view name, HANDLE process) {
  auto stopped = stopAndPoll(service, name);
  if (!stopped) return std::unexpected(stopped.error());
  if (process == nullptr) return {};
  // A process that outlives its service's SERVICE_STOPPED has not stopped yet.
  for (;;) {
    DWORD waited = WaitForSingleObject(process, millisecondsUntil(stopped->at));
    if (waited == WAIT_OBJECT_0) return {};
    if (waited != WAIT_TIMEOUT) return std::unexpected(diagnostics::lastSystemError());
    if (steady_clock::now() >= stopped->at) return std::unexpected(notStoppedWithin(name, stopped->span));
  }
}

}  // namespace trellium::servicemanager
