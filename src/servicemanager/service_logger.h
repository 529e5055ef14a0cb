#pragma once

#include <expected>
#include <memory>
#include <string_view>

#include "servicemanager/error_queue.h"
#include "servicemanager/logger.h"

namespace trellium::servicemanager {

// The logger for this process: the console logger when a user runs the
// program (the queue is not used), else an event logger under the service's
// name that passes failed writes to `errors`. Failure: the system's error when
// the event source cannot be registered.
std::expected<std::shared_ptr<Logger>, diagnostics::Error> openServiceLogger(
    bool interactive, std::string_view serviceName, std::shared_ptr<ErrorQueue> errors);

}  // namespace trellium::servicemanager
