#include <windows.h>

#include <utility>

#include "os/standby_thread.h"
#include "diagnostics/process_log.h"
#include "diagnostics/system_error.h"
#include "winapi/handles.h"

namespace trellium::os {

class StandbyThread::Thread {
 public:
  winapi::UniqueKernelHandle handle;
};

// CreateThread rather than std::thread: winpthreads, under std::thread,
// resumes the new thread and then yields the processor to it, so its maker
// waits while Wine sets the thread up (0.6 to 3 ms on two cores, against
// 0.4 for CreateThread alone), which is the very wait a thread made ahead is
// to keep off the start.
StandbyThread::StandbyThread(std::function<void()> job) : job_(std::move(job)), thread_(std::make_unique<Thread>()) {
  auto entry = [](void* self) -> DWORD {
    static_cast<StandbyThread*>(self)->waitAndRun();
    return 0;
  };
  thread_->handle.reset(CreateThread(nullptr, 0, entry, this, 0, nullptr));
  if (!thread_->handle) {
    diagnostics::fatal(diagnostics::wrapMessage(diagnostics::lastSystemError(), "cannot make a thread"));
  }
}

StandbyThread::~StandbyThread() {
  endUnstarted();
  WaitForSingleObject(thread_->handle.get(), INFINITE);
}

}  // namespace trellium::os
