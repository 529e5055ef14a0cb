#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace trellium::os {

// A thread made ahead of the job it runs: it starts at once, waits until told
// to start the job, then runs it once. Under Wine a new thread takes about a
// millisecond before it runs; made while the process waits for something
// else, it is running when the job is due.
class StandbyThread {
 public:
  explicit StandbyThread(std::function<void()> job);

  // Waits for the job when it was started, and ends the thread unused when
  // it was not.
  ~StandbyThread();

  StandbyThread(const StandbyThread&) = delete;
  StandbyThread& operator=(const StandbyThread&) = delete;

  // Lets the job run; later calls do nothing. Does not wait for the job.
  void startJob();

 private:
  // The platform's thread that runs waitAndRun; the constructor and the
  // destructor, which make it and wait for it, are the platform's too.
  class Thread;

  void waitAndRun();
  // Tells the thread to end without the job when it was not started.
  void endUnstarted();

  const std::function<void()> job_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool started_ = false;
  bool ending_ = false;
  std::unique_ptr<Thread> thread_;  // last: made once the rest is
};

}  // namespace trellium::os
