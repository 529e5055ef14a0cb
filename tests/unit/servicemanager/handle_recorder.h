#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "unit/support/import_hook_win.h"

namespace trellium::servicemanager::testing {

// Records, while it lives, every handle of the service control manager, the
// registry, a waitable timer or another process that this program takes and
// closes, and the rights that each request to the service control manager
// asked for, granted or not. It watches the system calls themselves (through
// the program's imports), so a handle taken past the owners is seen too; a
// call the program does not import is one it never makes and is not watched.
class HandleRecorder {
 public:
  HandleRecorder() {
    hook("OpenSCManagerW", &openManager, real.openManager);
    hook("OpenServiceW", &openService, real.openService);
    hook("CreateServiceW", &createService, real.createService);
    hook("CloseServiceHandle", &closeServiceHandle, real.closeServiceHandle);
    hook("RegOpenKeyExW", &openKey, real.openKey);
    hook("RegCreateKeyExW", &createKey, real.createKey);
    hook("RegCloseKey", &closeKey, real.closeKey);
    hook("CreateWaitableTimerW", &createTimer, real.createTimer);
    hook("OpenProcess", &openProcess, real.openProcess);
    hook("CloseHandle", &closeHandle, real.closeHandle);
    active.store(this);
  }
  HandleRecorder(const HandleRecorder&) = delete;
  HandleRecorder& operator=(const HandleRecorder&) = delete;
  ~HandleRecorder() { active.store(nullptr); }

  std::size_t opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  std::size_t stillOpen() const {
    std::lock_guard lock(mutex_);
    return open_.size();
  }
  // The requests to the service control manager, as "manager 0x5" or
  // "service 0x35": what was opened or created, with the rights asked for.
  std::set<std::string> serviceManagerRequests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // How often a connection to the service control manager was closed while a
  // service handle was still open.
  std::size_t managerClosedBeforeService() const {
    std::lock_guard lock(mutex_);
    return managerClosedBeforeService_;
  }

 private:
  // The system's functions, for the replacements to call on; static, so null
  // until the first recorder finds them.
  struct Originals {
    decltype(&OpenSCManagerW) openManager;
    decltype(&OpenServiceW) openService;
    decltype(&CreateServiceW) createService;
    decltype(&CloseServiceHandle) closeServiceHandle;
    decltype(&RegOpenKeyExW) openKey;
    decltype(&RegCreateKeyExW) createKey;
    decltype(&RegCloseKey) closeKey;
    decltype(&CreateWaitableTimerW) createTimer;
    decltype(&OpenProcess) openProcess;
    decltype(&CloseHandle) closeHandle;
  };
  static inline Originals real;
  static inline std::atomic<HandleRecorder*> active{nullptr};

  template <typename Function>
  void hook(const char* name, Function* replacement, Function*& original) {
    if (!trellium::testing::ImportHook::imports(name)) return;
    auto installed = std::make_unique<trellium::testing::ImportHook>(name, reinterpret_cast<void*>(replacement));
    original = installed->original<Function>();
    hooks_.push_back(std::move(installed));
  }

  static void noteRequest(const char* kind, DWORD access) {
    HandleRecorder* recorder = active.load();
    if (recorder == nullptr) return;
    std::lock_guard lock(recorder->mutex_);
    char line[64];
    std::snprintf(line, sizeof(line), "%s 0x%lx", kind, static_cast<unsigned long>(access));
    recorder->requests_.insert(line);
  }

  static void noteOpened(const char* kind, const void* handle) {
    HandleRecorder* recorder = active.load();
    if (recorder == nullptr || handle == nullptr) return;
    std::lock_guard lock(recorder->mutex_);
    ++recorder->opened_;
    recorder->open_.emplace_back(kind, handle);
  }

  // Handles this recorder did not see opened are someone else's and go unnoted.
  static void noteClosed(const void* handle) {
    HandleRecorder* recorder = active.load();
    if (recorder == nullptr) return;
    std::lock_guard lock(recorder->mutex_);
    auto& open = recorder->open_;
    auto found = std::find_if(open.begin(), open.end(), [&](const auto& entry) { return entry.second == handle; });
    if (found == open.end()) return;
    const std::string kind = found->first;
    open.erase(found);
    if (kind == "manager" &&
        std::any_of(open.begin(), open.end(), [](const auto& entry) { return entry.first == "service"; })) {
      ++recorder->managerClosedBeforeService_;
    }
  }

  static SC_HANDLE WINAPI openManager(LPCWSTR machine, LPCWSTR database, DWORD access) {
    noteRequest("manager", access);
    SC_HANDLE handle = real.openManager(machine, database, access);
    noteOpened("manager", handle);
    return handle;
  }
  static SC_HANDLE WINAPI openService(SC_HANDLE manager, LPCWSTR name, DWORD access) {
    noteRequest("service", access);
    SC_HANDLE handle = real.openService(manager, name, access);
    noteOpened("service", handle);
    return handle;
  }
  static SC_HANDLE WINAPI createService(SC_HANDLE manager, LPCWSTR name, LPCWSTR displayName, DWORD access,
                                        DWORD type, DWORD start, DWORD errorControl, LPCWSTR binary,
                                        LPCWSTR group, LPDWORD tag, LPCWSTR dependencies, LPCWSTR account,
                                        LPCWSTR password) {
    noteRequest("service", access);
    SC_HANDLE handle = real.createService(manager, name, displayName, access, type, start, errorControl, binary,
                                          group, tag, dependencies, account, password);
    noteOpened("service", handle);
    return handle;
  }
  static BOOL WINAPI closeServiceHandle(SC_HANDLE handle) {
    noteClosed(handle);
    return real.closeServiceHandle(handle);
  }
  static LSTATUS WINAPI openKey(HKEY root, LPCWSTR path, DWORD options, REGSAM access, PHKEY key) {
    LSTATUS status = real.openKey(root, path, options, access, key);
    if (status == ERROR_SUCCESS) noteOpened("key", *key);
    return status;
  }
  static LSTATUS WINAPI createKey(HKEY parent, LPCWSTR name, DWORD reserved, LPWSTR type, DWORD options,
                                  REGSAM access, const LPSECURITY_ATTRIBUTES security, PHKEY key,
                                  LPDWORD disposition) {
    LSTATUS status = real.createKey(parent, name, reserved, type, options, access, security, key, disposition);
    if (status == ERROR_SUCCESS) noteOpened("key", *key);
    return status;
  }
  static LSTATUS WINAPI closeKey(HKEY key) {
    noteClosed(key);
    return real.closeKey(key);
  }
  static HANDLE WINAPI createTimer(LPSECURITY_ATTRIBUTES security, BOOL manualReset, LPCWSTR name) {
    HANDLE handle = real.createTimer(security, manualReset, name);
    noteOpened("timer", handle);
    return handle;
  }
  static HANDLE WINAPI openProcess(DWORD access, BOOL inherit, DWORD processId) {
    HANDLE handle = real.openProcess(access, inherit, processId);
    noteOpened("process", handle);
    return handle;
  }
  static BOOL WINAPI closeHandle(HANDLE handle) {
    noteClosed(handle);
    return real.closeHandle(handle);
  }

  std::vector<std::unique_ptr<trellium::testing::ImportHook>> hooks_;
  mutable std::mutex mutex_;
  std::size_t opened_ = 0;
  std::vector<std::pair<std::string, const void*>> open_;
  std::set<std::string> requests_;
  std::size_t managerClosedBeforeService_ = 0;
};

}  // namespace trellium::servicemanager::testing
