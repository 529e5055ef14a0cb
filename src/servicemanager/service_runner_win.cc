#include "servicemanager/service_runner.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "diagnostics/system_error.h"
#include "winapi/utf16.h"

namespace trellium::servicemanager {

namespace {

// The one service run of the process. The dispatcher's callbacks carry no
// context of ours until the control handler is registered, so it is global.
//
// The dispatcher runs on a thread of its own and the service main routine
// only registers the control handler; the service main loop runs on the
// thread that called Run. A failed registration leaves the dispatcher waiting
// for a SERVICE_STOPPED that can never be reported, and Run still returns.
class ServiceRunner {
 public:
  ServiceRunner(Service& service, ServiceHandler& handler, RunnerCalls calls)
      : service_(service), handler_(handler), calls_(std::move(calls)) {}

  diagnostics::Status run() {
    std::thread dispatcher([this] { dispatch(); });
    std::unique_lock guard(startLock_);
    started_.wait(guard, [this] { return registered_ || registrationFailed_ || dispatcherEnded_; });
    if (registrationFailed_) {
      guard.unlock();
      dispatcher.detach();
      return std::unexpected(storedError());
    }
    std::optional<SERVICE_STATUS_HANDLE> statusHandle = registered_;
    guard.unlock();
    if (statusHandle) runLoop(*statusHandle);
    dispatcher.join();
    if (diagnostics::Error stored = storedError()) return std::unexpected(stored);
    if (dispatchError_ != NO_ERROR) return std::unexpected(diagnostics::systemError(dispatchError_));
    return {};
  }

  void waitUntilRunning() {
    std::unique_lock guard(loopLock_);
    loopReady_.wait(guard, [this] { return loop_ != nullptr || loopGone_; });
    std::shared_ptr<RunnerLoop> loop = loop_;
    guard.unlock();
    if (loop) loop->waitUntilRunningOrEnded();
  }

  RunProgress progress() {
    std::unique_lock guard(loopLock_);
    std::shared_ptr<RunnerLoop> loop = loop_;
    bool gone = loopGone_;
    guard.unlock();
    if (loop) return loop->progress();
    return RunProgress{false, gone};
  }

 private:
  static void WINAPI serviceMain(DWORD, LPWSTR*);
  static DWORD WINAPI controlHandler(DWORD control, DWORD eventType, LPVOID eventData, LPVOID context);

  void dispatch() {
    std::wstring name = winapi::toUtf16(service_.config().Name);
    SERVICE_TABLE_ENTRYW table[] = {{name.data(), &ServiceRunner::serviceMain}, {nullptr, nullptr}};
    bool dispatched = StartServiceCtrlDispatcherW(table);
    DWORD error = dispatched ? NO_ERROR : GetLastError();
    std::lock_guard guard(startLock_);
    dispatchError_ = error;
    dispatcherEnded_ = true;
    started_.notify_all();
  }

  void registerControlHandler() {
    std::wstring name = winapi::toUtf16(service_.config().Name);
    SERVICE_STATUS_HANDLE statusHandle = calls_.registerHandler(name.c_str(), &controlHandler, this);
    if (statusHandle == nullptr) {
      DWORD code = GetLastError();
      storeError(diagnostics::addStack(diagnostics::systemError(code)));
    }
    std::lock_guard guard(startLock_);
    if (statusHandle == nullptr) {
      registrationFailed_ = true;
    } else {
      registered_ = statusHandle;
    }
    started_.notify_all();
  }

  void runLoop(SERVICE_STATUS_HANDLE statusHandle) {
    auto loop = std::make_shared<RunnerLoop>([this, statusHandle](const StatusReport& report)
                                                  -> std::optional<std::uint32_t> {
      SERVICE_STATUS status = serviceStatusRecord(report);
      if (calls_.setStatus(statusHandle, &status)) return std::nullopt;
      return GetLastError();
    });
    publishLoop(loop);
    std::thread lifecycle([this, loop] {
      runLifecycle(*loop, handler_, service_, [this](diagnostics::Error error) { storeError(error); });
    });
    // The lifecycle may still be inside the handler's Stop when a refused
    // report ends the loop; the process ends with the run, not with it.
    lifecycle.detach();
    loop->run();
    publishLoop(nullptr);
  }

  void storeError(diagnostics::Error error) {
    std::lock_guard guard(errorLock_);
    storedError_ = std::move(error);
  }

  diagnostics::Error storedError() {
    std::lock_guard guard(errorLock_);
    return storedError_;
  }

  void publishLoop(std::shared_ptr<RunnerLoop> loop) {
    std::lock_guard guard(loopLock_);
    loop_ = loop;
    loopGone_ = loop == nullptr;
    loopReady_.notify_all();
  }

  Service& service_;
  ServiceHandler& handler_;
  const RunnerCalls calls_;
  std::mutex errorLock_;
  diagnostics::Error storedError_;
  std::mutex startLock_;
  std::condition_variable started_;
  std::optional<SERVICE_STATUS_HANDLE> registered_;
  bool registrationFailed_ = false;
  bool dispatcherEnded_ = false;
  DWORD dispatchError_ = NO_ERROR;
  std::mutex loopLock_;
  std::condition_variable loopReady_;
  std::shared_ptr<RunnerLoop> loop_;
  bool loopGone_ = false;
};

std::atomic<ServiceRunner*> activeRun{nullptr};

void WINAPI ServiceRunner::serviceMain(DWORD, LPWSTR*) {
  if (ServiceRunner* run = activeRun.load()) run->registerControlHandler();
}

DWORD WINAPI ServiceRunner::controlHandler(DWORD control, DWORD eventType, LPVOID eventData, LPVOID context) {
  auto* run = static_cast<ServiceRunner*>(context);
  std::unique_lock guard(run->loopLock_);
  std::shared_ptr<RunnerLoop> loop = run->loop_;
  guard.unlock();
  if (loop) loop->offerControl(ControlRequest{control, eventType, eventData});
  return NO_ERROR;
}

}  // namespace

RunnerCalls systemRunnerCalls() { return RunnerCalls{RegisterServiceCtrlHandlerExW, SetServiceStatus}; }

diagnostics::Status runService(Service& service, ServiceHandler& handler, RunnerCalls calls) {
  // Never freed: threads still at work when the service has stopped (the
  // engine worker, a lifecycle stuck in Stop) may use it until the process ends.
  auto* run = new ServiceRunner(service, handler, std::move(calls));
  activeRun.store(run);
  return run->run();
}

void waitUntilServiceRunning() {
  if (ServiceRunner* run = activeRun.load()) run->waitUntilRunning();
}

RunProgress ownRunProgress() {
  if (ServiceRunner* run = activeRun.load()) return run->progress();
  return RunProgress{};
}

}  // namespace trellium::servicemanager
