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

void StandbyThread::startJob() {
  std::lock_guard guard(lock_);
  started_ = true;
  changed_.notify_one();
}

void StandbyThread::waitAndRun() {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [this] { return started_ || ending_; });
  if (!started_) return;
  guard.unlock();
  job_();
}

}  // namespace trellium::os
