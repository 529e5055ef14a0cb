#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "winapi/handles.h"

namespace trellium::servicemanager::testing {

// Records every handle that the control actions take and close while it
// lives, as lines like "open service 0xf01ff" and "close service", and notes
// each close that is not of the handle opened last of those still open.
class HandleRecorder final : public winapi::HandleObserver {
 public:
  HandleRecorder() { winapi::handleObserver = this; }
  HandleRecorder(const HandleRecorder&) = delete;
  HandleRecorder& operator=(const HandleRecorder&) = delete;
  ~HandleRecorder() { winapi::handleObserver = nullptr; }

  void opened(winapi::HandleKind kind, const void* handle, DWORD access) override {
    std::lock_guard lock(mutex_);
    char line[64];
    std::snprintf(line, sizeof(line), "open %s 0x%lx", kindName(kind), static_cast<unsigned long>(access));
    events_.push_back(line);
    open_.emplace_back(kind, handle);
  }

  void closed(winapi::HandleKind kind, const void* handle) override {
    std::lock_guard lock(mutex_);
    events_.push_back(std::string("close ") + kindName(kind));
    if (open_.empty() || open_.back() != std::pair(kind, handle)) {
      outOfOrder_.push_back(events_.size() - 1);
      std::erase(open_, std::pair(kind, handle));
    } else {
      open_.pop_back();
    }
  }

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
  static const char* kindName(winapi::HandleKind kind) {
    switch (kind) {
      case winapi::HandleKind::ServiceManager:
        return "manager";
      case winapi::HandleKind::Service:
        return "service";
      case winapi::HandleKind::RegistryKey:
        return "key";
      case winapi::HandleKind::WaitableTimer:
        return "timer";
      case winapi::HandleKind::Process:
        return "process";
    }
    return "?";
  }

  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<std::pair<winapi::HandleKind, const void*>> open_;
  std::vector<std::size_t> outOfOrder_;
};

}  // namespace trellium::servicemanager::testing
