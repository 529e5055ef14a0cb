#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "diagnostics/error.h"
#include "diagnostics/line_logger.h"

namespace trellium::servicemanager {

// Errors on their way from the threads that met them to the one that reports
// them. Bounded, so a reporter that falls behind slows the writers down
// instead of letting errors pile up.
class ErrorQueue : public std::enable_shared_from_this<ErrorQueue> {
 public:
  static constexpr std::size_t kCapacity = 5;

  // Starts the reader of a queue.
  using ReaderStart = void (*)(std::shared_ptr<ErrorQueue>);

  ErrorQueue() = default;

  // A queue whose reader the first put starts, so that a process which meets
  // no error has no thread for them. Such a queue must be owned by a
  // shared_ptr, which the reader is given.
  explicit ErrorQueue(ReaderStart startReader) : startReader_(startReader) {}

  // Adds the error at the back, waiting while the queue is full.
  void put(diagnostics::Error error);

  // Takes the error at the front, waiting while the queue is empty.
  diagnostics::Error take();

 private:
  const ReaderStart startReader_ = nullptr;
  std::once_flag readerStarted_;
  std::mutex lock_;
  std::condition_variable notFull_;
  std::condition_variable notEmpty_;
  std::deque<diagnostics::Error> errors_;
};

// Takes the next error from the queue, waiting while it is empty, and writes
// its plain text as one record of `log`. An empty error is dropped.
void printNextError(ErrorQueue& errors, diagnostics::LineLogger& log);

// Starts the thread that prints every queued error on the process log, for as
// long as the process lives: the reader start of the service's queue.
void startErrorDrain(std::shared_ptr<ErrorQueue> errors);

}  // namespace trellium::servicemanager
