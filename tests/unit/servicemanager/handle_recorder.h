#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "unit/support/import_hook_win.h"

namespace trellium::servicemanager::testing {

// Records, while it lives, every handle of the service control manager, the
// registry, a waitable timer or another process that this program takes and
// closes, as lines like "open service 0xf01ff" and "close service", and notes
// each close that is not of the handle opened last of those still open. It
// watches the system calls themselves (through the program's imports), so a
// handle taken past the owners is seen too.
class HandleRecorder {
 public:
  HandleRecorder() {
    hooks_.push_back(hook("OpenSCManagerW", &openManager, real.openManager));
    hooks_.push_back(hook("OpenServiceW", &openService, real.openService));
    hooks_.push_back(hook("CreateServiceW", &createService, real.createService));
    hooks_.push_back(hook("CloseServiceHandle", &closeServiceHandle, real.closeServiceHandle));
    hooks_.push_back(hook("RegOpenKeyExW", &openKey, real.openKey));
    hooks_.push_back(hook("RegCreateKeyExW", &createKey, real.createKey));
    hooks_.push_back(hook("RegCloseKey", &closeKey, real.closeKey));
    hooks_.push_back(hook("CreateWaitableTimerW", &createTimer, real.createTimer));
    hooks_.push_back(hook("OpenProcess", &openProcess, real.openProcess));
    hooks_.push_back(hook("CloseHandle", &closeHandle, real.closeHandle));
    active.store(this);
  }
  HandleRecorder(const HandleRecorder&) = delete;
  HandleRecorder& operator=(const HandleRecorder&) = delete;
  ~HandleRecorder() { active.store(nullptr); }

  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Positions in events() of closes that broke last-opened-first-closed.
  std::vector<std::size_t> outOfOrder() const {
    std::lock_guard lock(mutex_);
    return outOfOrder_;
  }
  std::size_t stillOpen() const {
    std::lock_guard lock(mutex_);
    return open_.size();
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
  static std::unique_ptr<trellium::testing::ImportHook> hook(const char* name, Function* replacement,
                                                             Function*& original) {
    auto installed = std::make_unique<trellium::testing::ImportHook>(name, reinterpret_cast<void*>(replacement));
    original = installed->original<Function>();
    return installed;
  }

  static void noteOpened(const char* kind, const void* handle, DWORD access) {
    HandleRecorder* recorder = active.load();
    if (recorder == nullptr || handle == nullptr) return;
    std::lock_guard lock(recorder->mutex_);
    char line[64];
    std::snprintf(line, sizeof(line), "open %s 0x%lx", kind, static_cast<unsigned long>(access));
    recorder->events_.push_back(line);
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
    recorder->events_.push_back(std::string("close ") + found->first);
    if (found + 1 != open.end()) recorder->outOfOrder_.push_back(recorder->events_.size() - 1);
    open.erase(found);
  }

  static SC_HANDLE WINAPI openManager(LPCWSTR machine, LPCWSTR database, DWORD access) {
    SC_HANDLE handle = real.openManager(machine, database, access);
    noteOpened("manager", handle, access);
    return handle;
  }
  static SC_HANDLE WINAPI openService(SC_HANDLE manager, LPCWSTR name, DWORD access) {
    SC_HANDLE handle = real.openService(manager, name, access);
    noteOpened("service", handle, access);
    return handle;
  }
  static SC_HANDLE WINAPI createService(SC_HANDLE manager, LPCWSTR name, LPCWSTR displayName, DWORD access,
                                        DWORD type, DWORD start, DWORD errorControl, LPCWSTR binary,
                                        LPCWSTR group, LPDWORD tag, LPCWSTR dependencies, LPCWSTR account,
                                        LPCWSTR password) {
    SC_HANDLE handle = real.createService(manager, name, displayName, access, type, start, errorControl, binary,
                                          group, tag, dependencies, account, password);
    noteOpened("service", handle, access);
    return handle;
  }
  static BOOL WINAPI closeServiceHandle(SC_HANDLE handle) {
    noteClosed(handle);
    return real.closeServiceHandle(handle);
  }
  static LSTATUS WINAPI openKey(HKEY root, LPCWSTR path, DWORD options, REGSAM access, PHKEY key) {
    LSTATUS status = real.openKey(root, path, options, access, key);
    if (status == ERROR_SUCCESS) noteOpened("key", *key, access);
    return status;
  }
  static LSTATUS WINAPI createKey(HKEY parent, LPCWSTR name, DWORD reserved, LPWSTR type, DWORD options,
                                  REGSAM access, const LPSECURITY_ATTRIBUTES security, PHKEY key,
                                  LPDWORD disposition) {
    LSTATUS status = real.createKey(parent, name, reserved, type, options, access, security, key, disposition);
    if (status == ERROR_SUCCESS) noteOpened("key", *key, access);
    return status;
  }
  static LSTATUS WINAPI closeKey(HKEY key) {
    noteClosed(key);
    return real.closeKey(key);
  }
  static HANDLE WINAPI createTimer(LPSECURITY_ATTRIBUTES security, BOOL manualReset, LPCWSTR name) {
    HANDLE handle = real.createTimer(security, manualReset, name);
    noteOpened("timer", handle, TIMER_ALL_ACCESS);
    return handle;
  }
  static HANDLE WINAPI openProcess(DWORD access, BOOL inherit, DWORD processId) {
    HANDLE handle = real.openProcess(access, inherit, processId);
    noteOpened("process", handle, access);
    return handle;
  }
  static BOOL WINAPI closeHandle(HANDLE handle) {
    noteClosed(handle);
    return real.closeHandle(handle);
  }

  std::vector<std::unique_ptr<trellium::testing::ImportHook>> hooks_;
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<std::pair<const char*, const void*>> open_;
  std::vector<std::size_t> outOfOrder_;
};

}  // namespace trellium::servicemanager::testing
