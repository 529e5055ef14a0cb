#pragma once

#include <memory>

#include "diagnostics/line_logger.h"
#include "servicemanager/error_queue.h"

namespace trellium::servicemanager {

// Takes the next error from the queue, waiting while it is empty, and writes
// its plain text as one record of `log`. An empty error is dropped.
void printNextError(ErrorQueue& errors, diagnostics::LineLogger& log);

// Starts the thread that prints every queued error on the process log, for as
// long as the process lives.
void startErrorDrain(std::shared_ptr<ErrorQueue> errors);

}  // namespace trellium::servicemanager
