#include <thread>
#include <utility>

#include "os/standby_thread.h"

namespace trellium::os {

class StandbyThread::Thread {
 public:
  std::thread thread;
};

StandbyThread::StandbyThread(std::function<void()> job) : job_(std::move(job)), thread_(std::make_unique<Thread>()) {
  thread_->thread = std::thread([this] { waitAndRun(); });
}

StandbyThread::~StandbyThread() {
  endUnstarted();
  thread_->thread.join();
}

}  // namespace trellium::os
