#include "servicemanager/service_runner.h"

namespace trellium::servicemanager {

bool shouldRequestOwnStop(const RunProgress& run, std::uint32_t serviceProcessId, std::uint32_t ownProcessId) {
  if (run.stopTaken || run.stoppedReported) return false;
  return serviceProcessId == ownProcessId;
}

namespace {

// What a refused report leaves as the exit code when the refusal has no code.
constexpr std::uint32_t kExceptionInService = 1064;

}  // namespace

bool RunnerLoop::ready() const {
  return statusToReport_ || (held_ && lifecycleWaiting_ && !handed_) || (offered_ && !held_) || result_;
}

void RunnerLoop::run() {
  std::unique_lock guard(lock_);
  for (;;) {
    changed_.wait(guard, [this] { return ready(); });
    if (statusToReport_) {
      StatusReport report{*statusToReport_, exitCode_};
      guard.unlock();
      std::optional<std::uint32_t> refusal = reporter_(report);
      guard.lock();
      statusToReport_.reset();
      if (refusal) {
        exitCode_ = ExitCode{*refusal != 0 ? *refusal : kExceptionInService, true};
        break;
      }
      current_ = report;
      runningReported_ = runningReported_ || report.state == ServiceState::kRunning;
    } else if (held_ && lifecycleWaiting_ && !handed_) {
      handed_ = HandedControl{*held_, current_};
      held_.reset();
      lifecycleWaiting_ = false;
    } else if (offered_ && !held_) {
      held_ = offered_;
      offered_.reset();
      stopTaken_ = stopTaken_ || held_->code == control::kStop || held_->code == control::kShutdown;
    } else {
      exitCode_ = *result_;
      break;
    }
    changed_.notify_all();
  }
  ended_ = true;
  StatusReport stopped{ServiceState::kStopped, exitCode_};
  guard.unlock();
  changed_.notify_all();
  reporter_(stopped);
}

void RunnerLoop::offerControl(const ControlRequest& request) {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [this] { return !offered_ || ended_; });
  if (ended_) return;
  offered_ = request;
  changed_.notify_all();
  changed_.wait(guard, [this] { return !offered_ || ended_; });
}

void RunnerLoop::reportStatus(ServiceState state) {
  std::unique_lock guard(lock_);
  if (ended_) return;
  statusToReport_ = state;
  changed_.notify_all();
  changed_.wait(guard, [this] { return !statusToReport_ || ended_; });
}

std::optional<RunnerLoop::HandedControl> RunnerLoop::takeControl() {
  std::unique_lock guard(lock_);
  if (ended_) return std::nullopt;
  lifecycleWaiting_ = true;
  changed_.notify_all();
  changed_.wait(guard, [this] { return handed_ || ended_; });
  if (!handed_) return std::nullopt;
  HandedControl taken = *handed_;
  handed_.reset();
  return taken;
}

void RunnerLoop::finish(ExitCode exitCode) {
  std::lock_guard guard(lock_);
  result_ = exitCode;
  changed_.notify_all();
}

void RunnerLoop::waitUntilRunningOrEnded() {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [this] { return runningReported_ || ended_; });
}

RunProgress RunnerLoop::progress() {
  std::lock_guard guard(lock_);
  return RunProgress{stopTaken_, ended_};
}

void runLifecycle(RunnerLoop& loop, ServiceHandler& handler, Service& service,
                  const std::function<void(diagnostics::Error)>& storeError) {
  loop.reportStatus(ServiceState::kStartPending);
  if (diagnostics::Status started = handler.Start(service); !started) {
    storeError(started.error());
    loop.finish(ExitCode{1, true});
    return;
  }
  loop.reportStatus(ServiceState::kRunning);

  for (;;) {
    std::optional<RunnerLoop::HandedControl> handed = loop.takeControl();
    if (!handed) return;  // the loop has ended: a report was refused
    switch (handed->request.code) {
      case control::kInterrogate:
        loop.reportStatus(handed->current.state);
        continue;
      case control::kStop:
      case control::kShutdown: {
        loop.reportStatus(ServiceState::kStopPending);
        diagnostics::Status stopped = handler.Stop(service);
        if (!stopped) storeError(stopped.error());
        loop.finish(ExitCode{stopped ? 0u : 2u, true});
        return;
      }
      default:
        continue;  // not accepted, so ignored
    }
  }
}

}  // namespace trellium::servicemanager
