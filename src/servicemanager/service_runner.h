#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "diagnostics/error.h"
#include "servicemanager/service.h"
#include "servicemanager/service_status.h"

// The service runner: runs this process's service under the service control
// manager. Its dispatcher glue is Windows' (service_runner_win.cc); the loop
// that carries controls and statuses, the lifecycle that drives the handler
// and the decision on the engine worker's own stop request are plain C++
// (service_runner.cc), so tests drive them without a service manager.
namespace trellium::servicemanager {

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

// How far this process's service run has come.
struct RunProgress {
  bool stopTaken = false;        // a stop or shutdown control has been taken
  bool stoppedReported = false;  // SERVICE_STOPPED has been reported, or is being
  bool operator==(const RunProgress&) const = default;
};

// How far this process's service run has come; nothing taken or reported when
// no run has begun, SERVICE_STOPPED reported once it has ended.
RunProgress ownRunProgress();

// Whether the engine worker, its engine done, may ask the service control
// manager to stop the service: not once its own run has taken a stop or
// shutdown or reported SERVICE_STOPPED, and only while the service runs in
// this very process. Past that point a restart may have started the service
// again in another process, and the request would stop that instance.
bool shouldRequestOwnStop(const RunProgress& run, std::uint32_t serviceProcessId, std::uint32_t ownProcessId);

// Carries controls from the control handler to the lifecycle and statuses
// back to the service control manager, each by hand-over with no buffer: a
// sender waits until its item has been taken. So the lifecycle sees controls
// one at a time in order of arrival, and every status is reported before the
// lifecycle goes on.
class RunnerLoop {
 public:
  // Reports one status; returns the system's error code when it is refused
  // (0 when the refusal has none).
  using Reporter = std::function<std::optional<std::uint32_t>(const StatusReport&)>;

  explicit RunnerLoop(Reporter reporter) : reporter_(std::move(reporter)) {}

  // The service main thread: runs until the lifecycle has finished or a
  // report was refused, then reports SERVICE_STOPPED with the exit code.
  void run();

  // Control handler side: hands the control over and waits until the loop has
  // taken it (or has ended).
  void offerControl(const ControlRequest& request);

  // Lifecycle side. Each waits for its hand-over; once the loop has ended they
  // return at once: a status goes unreported, and no control comes.
  void reportStatus(ServiceState state);
  struct HandedControl {
    ControlRequest request;
    StatusReport current;  // the last status reported successfully
  };
  std::optional<HandedControl> takeControl();
  void finish(ExitCode exitCode);

  // Waits until SERVICE_RUNNING has been reported, or the loop has ended.
  void waitUntilRunningOrEnded();

  // Whether a stop or shutdown control has been taken, and whether the loop
  // has ended (it reports SERVICE_STOPPED as it ends).
  RunProgress progress();

 private:
  bool ready() const;

  Reporter reporter_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::optional<ControlRequest> offered_;   // from the control handler, not yet taken
  std::optional<ControlRequest> held_;      // taken, waiting for the lifecycle
  bool lifecycleWaiting_ = false;           // the lifecycle asks for a control
  std::optional<HandedControl> handed_;     // handed to the lifecycle, not yet picked up
  std::optional<ServiceState> statusToReport_;
  std::optional<ExitCode> result_;
  StatusReport current_;                    // SERVICE_STOPPED before the first report
  ExitCode exitCode_;
  bool runningReported_ = false;
  bool stopTaken_ = false;
  bool ended_ = false;
};

// The lifecycle, on a thread of its own: START_PENDING, the handler's Start,
// RUNNING accepting stop and shutdown; then controls one at a time until stop
// or shutdown: STOP_PENDING and the handler's Stop. A failing Start ends with
// the service-specific exit code 1, a failing Stop with 2; each failure is
// handed to `storeError`.
void runLifecycle(RunnerLoop& loop, ServiceHandler& handler, Service& service,
                  const std::function<void(diagnostics::Error)>& storeError);

}  // namespace trellium::servicemanager
