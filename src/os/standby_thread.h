#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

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
  void waitAndRun();

  const std::function<void()> job_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool started_ = false;
  bool ending_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace trellium::os
