#pragma once

#include <string_view>

#include "diagnostics/error.h"

namespace trellium::servicemanager {

// Writes `message` as one error event of the event source `source` on the
// local computer, as the service logger writes its errors, for a process that
// has no service logger (yet). The source is registered for this one event
// and let go after it. Failure: the system's error; nothing is retried.
diagnostics::Status writeErrorEvent(std::string_view source, std::string_view message);

}  // namespace trellium::servicemanager
