#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "diagnostics/error.h"

namespace trellium::servicemanager {

// Errors on their way from the threads that met them to the one that reports
// them. Bounded, so a reporter that falls behind slows the writers down
// instead of letting errors pile up.
class ErrorQueue {
 public:
  static constexpr std::size_t kCapacity = 5;

  // Adds the error at the back, waiting while the queue is full.
  void put(diagnostics::Error error);

  // Takes the error at the front, waiting while the queue is empty.
  diagnostics::Error take();

  // How many put() calls are waiting for room right now.
  std::size_t waitingWriters() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable notFull_;
  std::condition_variable notEmpty_;
  std::deque<diagnostics::Error> errors_;
  std::size_t waitingWriters_ = 0;
};

}  // namespace trellium::servicemanager
