#include "os/standby_thread.h"

namespace trellium::os {

void StandbyThread::endUnstarted() {
  std::lock_guard guard(lock_);
  ending_ = true;
  changed_.notify_one();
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
