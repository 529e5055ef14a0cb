#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "diagnostics/system_error.h"
#include "servicemanager/service.h"
#include "servicemanager/service_lifecycle.h"
#include "servicemanager/service_runner.h"
#include "servicemanager/service_status_record.h"
#include "winapi/utf16.h"

namespace trellium::servicemanager {

namespace {

// The one service run of the process. The dispatcher's callbacks carry no
// context of ours until the control handler is registered, so it is global.
class ServiceRun {
 public:
  ServiceRun(Service& service, ServiceHandler& handler) : service_(service), handler_(handler) {}

  diagnostics::Status dispatch() {
    std::wstring name = winapi::toUtf16(service_.config().Name);
    SERVICE_TABLE_ENTRYW table[] = {{name.data(), &ServiceRun::serviceMain}, {nullptr, nullptr}};
    bool dispatched = StartServiceCtrlDispatcherW(table);
    DWORD dispatchError = dispatched ? NO_ERROR : GetLastError();
    {
      std::lock_guard guard(errorLock_);
      if (storedError_) return std::unexpected(storedError_);
    }
    if (!dispatched) return std::unexpected(diagnostics::systemError(dispatchError));
    return {};
  }

  void waitUntilRunning() {
    std::unique_lock guard(loopLock_);
    loopReady_.wait(guard, [this] { return loop_ != nullptr || loopGone_; });
    std::shared_ptr<ServiceLoop> loop = loop_;
    guard.unlock();
    if (loop) loop->waitUntilRunningOrEnded();
  }

 private:
  static void WINAPI serviceMain(DWORD, LPWSTR*);
  static DWORD WINAPI controlHandler(DWORD control, DWORD eventType, LPVOID eventData, LPVOID context);

  void runMain() {
    std::wstring name = winapi::toUtf16(service_.config().Name);
    SERVICE_STATUS_HANDLE statusHandle = RegisterServiceCtrlHandlerExW(name.c_str(), &controlHandler, this);
    if (statusHandle == nullptr) return;

    auto loop = std::make_shared<ServiceLoop>([statusHandle](const StatusReport& report) -> std::optional<std::uint32_t> {
      SERVICE_STATUS status = serviceStatusRecord(report);
      if (SetServiceStatus(statusHandle, &status)) return std::nullopt;
      return GetLastError();
    });
    publishLoop(loop);
    std::thread lifecycle([this, loop] {
      runServiceLifecycle(*loop, handler_, service_, [this](diagnostics::Error error) {
        std::lock_guard guard(errorLock_);
        storedError_ = std::move(error);
      });
    });
    // The lifecycle may still be inside the handler's Stop when a refused
    // report ends the loop; the process ends with the dispatcher, not with it.
    lifecycle.detach();
    loop->run();
    publishLoop(nullptr);
  }

  void publishLoop(std::shared_ptr<ServiceLoop> loop) {
    std::lock_guard guard(loopLock_);
    loop_ = loop;
    loopGone_ = loop == nullptr;
    loopReady_.notify_all();
  }

  Service& service_;
  ServiceHandler& handler_;
  std::mutex errorLock_;
  diagnostics::Error storedError_;
  std::mutex loopLock_;
  std::condition_variable loopReady_;
  std::shared_ptr<ServiceLoop> loop_;
  bool loopGone_ = false;
};

std::atomic<ServiceRun*> activeRun{nullptr};

void WINAPI ServiceRun::serviceMain(DWORD, LPWSTR*) {
  if (ServiceRun* run = activeRun.load()) run->runMain();
}

DWORD WINAPI ServiceRun::controlHandler(DWORD control, DWORD eventType, LPVOID eventData, LPVOID context) {
  auto* run = static_cast<ServiceRun*>(context);
  std::unique_lock guard(run->loopLock_);
  std::shared_ptr<ServiceLoop> loop = run->loop_;
  guard.unlock();
  if (loop) loop->offerControl(ControlRequest{control, eventType, eventData});
  return NO_ERROR;
}

}  // namespace

diagnostics::Status runService(Service& service, ServiceHandler& handler) {
  // Never freed: threads still at work when the service has stopped (the
  // engine worker, a lifecycle stuck in Stop) may use it until the process ends.
  auto* run = new ServiceRun(service, handler);
  activeRun.store(run);
  return run->dispatch();
}

void waitUntilServiceRunning() {
  if (ServiceRun* run = activeRun.load()) run->waitUntilRunning();
}

}  // namespace trellium::servicemanager
