#include "servicemanager/error_drain.h"

#include <thread>

#include "diagnostics/process_log.h"

namespace trellium::servicemanager {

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
