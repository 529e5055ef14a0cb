#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace trellium::testing {

// Whether `done` is still false after a while: long enough for a thread that
// does not block to have finished. A thread that should wait and does not is
// caught; one that waits passes however slow the machine.
inline bool stillWaitingAfterAWhile(const std::atomic<bool>& done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < end) {
    if (done) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !done;
}

}  // namespace trellium::testing
