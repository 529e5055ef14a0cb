#pragma once

#include <windows.h>

#include <atomic>

#include "winapi/unique_handle.h"

namespace trellium::winapi {

// Every owner of a Windows handle that the program keeps, each one line on
// the generic owner.

// What kind of handle an owner below holds.
enum class HandleKind { ServiceManager, Service, RegistryKey, WaitableTimer, Process };

// Sees every handle that the control actions take and close, on the thread
// that takes or closes it. Tests watch it to show that every path closes what
// it opened, in order; nothing else installs one.
class HandleObserver {
 public:
  virtual void opened(HandleKind kind, const void* handle, DWORD access) = 0;
  virtual void closed(HandleKind kind, const void* handle) = 0;

 protected:
  ~HandleObserver() = default;
};

inline std::atomic<HandleObserver*> handleObserver{nullptr};

// Tells the observer, if any, that `handle` was taken with `access`; returns
// the handle so a call can be wrapped in place. An empty handle is not told.
template <typename Handle>
Handle noteOpened(HandleKind kind, Handle handle, DWORD access) {
  if (HandleObserver* observer = handleObserver.load(); observer && handle) observer->opened(kind, handle, access);
  return handle;
}

namespace detail {

inline void noteClosed(HandleKind kind, const void* handle) {
  if (HandleObserver* observer = handleObserver.load()) observer->closed(kind, handle);
}

inline void closeServiceHandle(SC_HANDLE handle) {
  CloseServiceHandle(handle);
  noteClosed(HandleKind::Service, handle);
}

inline void closeServiceManager(SC_HANDLE handle) {
  CloseServiceHandle(handle);
  noteClosed(HandleKind::ServiceManager, handle);
}

inline void closeRegistryKey(HKEY key) {
  RegCloseKey(key);
  noteClosed(HandleKind::RegistryKey, key);
}

inline void closeWaitableTimer(HANDLE timer) {
  CloseHandle(timer);
  noteClosed(HandleKind::WaitableTimer, timer);
}

inline void closeProcess(HANDLE process) {
  CloseHandle(process);
  noteClosed(HandleKind::Process, process);
}

}  // namespace detail

// A connection to the service control manager (OpenSCManagerW).
using UniqueServiceManager = UniqueHandle<SC_HANDLE, &detail::closeServiceManager>;
// One service of it (OpenServiceW, CreateServiceW).
using UniqueService = UniqueHandle<SC_HANDLE, &detail::closeServiceHandle>;
// An open registry key; never one of the predefined roots.
using UniqueRegistryKey = UniqueHandle<HKEY, &detail::closeRegistryKey>;
// A waitable timer (CreateWaitableTimerW).
using UniqueWaitableTimer = UniqueHandle<HANDLE, &detail::closeWaitableTimer>;
// Another process (OpenProcess).
using UniqueProcess = UniqueHandle<HANDLE, &detail::closeProcess>;
// An open file (CreateFileW). Its failure value, INVALID_HANDLE_VALUE, is
// never put in one.
using UniqueFile = UniqueHandle<HANDLE, &CloseHandle>;
// A registered event source (RegisterEventSourceW).
using UniqueEventSource = UniqueHandle<HANDLE, &DeregisterEventSource>;

}  // namespace trellium::winapi
