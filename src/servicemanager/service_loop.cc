#include "servicemanager/service_loop.h"

namespace trellium::servicemanager {

namespace {

// What a refused report leaves as the exit code when the refusal has no code.
constexpr std::uint32_t kExceptionInService = 1064;

}  // namespace

bool ServiceLoop::ready() const {
  return statusToReport_ || (held_ && lifecycleWaiting_ && !handed_) || (offered_ && !held_) || result_;
}

void ServiceLoop::run() {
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

void ServiceLoop::offerControl(const ControlRequest& request) {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [this] { return !offered_ || ended_; });
  if (ended_) return;
  offered_ = request;
  changed_.notify_all();
  changed_.wait(guard, [this] { return !offered_ || ended_; });
}

void ServiceLoop::reportStatus(ServiceState state) {
  std::unique_lock guard(lock_);
  if (ended_) return;
  statusToReport_ = state;
  changed_.notify_all();
  changed_.wait(guard, [this] { return !statusToReport_ || ended_; });
}

std::optional<ServiceLoop::HandedControl> ServiceLoop::takeControl() {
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

void ServiceLoop::finish(ExitCode exitCode) {
  std::lock_guard guard(lock_);
  result_ = exitCode;
  changed_.notify_all();
}

void ServiceLoop::waitUntilRunningOrEnded() {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [this] { return runningReported_ || ended_; });
}

RunProgress ServiceLoop::progress() {
  std::lock_guard guard(lock_);
  return RunProgress{stopTaken_, ended_};
}

}  // namespace trellium::servicemanager
