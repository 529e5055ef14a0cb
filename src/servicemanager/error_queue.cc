#include "servicemanager/error_queue.h"

#include <thread>

#include "diagnostics/process_log.h"

namespace trellium::servicemanager {

void ErrorQueue::put(diagnostics::Error error) {
  if (startReader_ != nullptr) std::call_once(readerStarted_, startReader_, shared_from_this());
  std::unique_lock guard(lock_);
  notFull_.wait(guard, [&] { return errors_.size() < kCapacity; });
  errors_.push_back(std::move(error));
  notEmpty_.notify_one();
}

diagnostics::Error ErrorQueue::take() {
  std::unique_lock guard(lock_);
  notEmpty_.wait(guard, [&] { return !errors_.empty(); });
  diagnostics::Error error = std::move(errors_.front());
  errors_.pop_front();
  notFull_.notify_one();
  return error;
}

void printNextError(ErrorQueue& errors, diagnostics::LineLogger& log) {
  diagnostics::Error error = errors.take();
  if (error) log.print(error);
}

void startErrorDrain(std::shared_ptr<ErrorQueue> errors) {
  // Detached: the drain ends with the process, never before.
  std::thread([errors = std::move(errors)] {
    for (;;) printNextError(*errors, diagnostics::processLog());
  }).detach();
}

}  // namespace trellium::servicemanager
