#include "os/standby_thread.h"

#include <utility>

namespace trellium::os {

StandbyThread::StandbyThread(std::function<void()> job)
    : job_(std::move(job)), thread_([this] { waitAndRun(); }) {}

StandbyThread::~StandbyThread() {
  {
    std::lock_guard guard(lock_);
    ending_ = true;
    changed_.notify_one();
  }
  thread_.join();
}

void StandbyThread::release() {
  std::lock_guard guard(lock_);
  released_ = true;
  changed_.notify_one();
}

void StandbyThread::waitAndRun() {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [this] { return released_ || ending_; });
  if (!released_) return;
  guard.unlock();
  job_();
}

}  // namespace trellium::os
