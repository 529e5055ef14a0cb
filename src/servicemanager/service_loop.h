#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "servicemanager/own_stop_request.h"
#include "servicemanager/service_status.h"

namespace trellium::servicemanager {

// Carries controls from the control handler to the lifecycle handler and
// statuses back to the service control manager, each by hand-over with no
// buffer: a sender waits until its item has been taken. So the lifecycle sees
// controls one at a time in order of arrival, and every status is reported
// before the lifecycle goes on.
class ServiceLoop {
 public:
  // Reports one status; returns the system's error code when it is refused
  // (0 when the refusal has none).
  using Reporter = std::function<std::optional<std::uint32_t>(const StatusReport&)>;

  explicit ServiceLoop(Reporter reporter) : reporter_(std::move(reporter)) {}

  // The service main thread: runs until the lifecycle handler has finished or
  // a report was refused, then reports SERVICE_STOPPED with the exit code.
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

}  // namespace trellium::servicemanager
