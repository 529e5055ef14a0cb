#include "servicemanager/logger.h"

#include "servicemanager/event_logger_win.h"
#include "servicemanager/stderr_logger.h"

namespace trellium::servicemanager {

diagnostics::Result<std::shared_ptr<Logger>> openServiceLogger(
    bool interactive, std::string_view serviceName, std::shared_ptr<ErrorQueue> errors) {
  if (interactive) return stderrLogger();
  return openEventLogger(serviceName, std::move(errors));
}

}  // namespace trellium::servicemanager
