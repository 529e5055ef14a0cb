#pragma once

#include <memory>

#include "diagnostics/line_logger.h"
#include "servicemanager/logger.h"

namespace trellium::servicemanager {

// Console lines: "I: ", "W: " or "E: ", the time, the message. Writing never
// fails as far as the caller can tell: a line that cannot be written is lost.
class StderrLogger final : public Logger {
 public:
  explicit StderrLogger(diagnostics::OutputStream& out,
                        diagnostics::LineLogger::Clock clock = diagnostics::currentLocalTime);

 protected:
  WriteResult write(Severity severity, std::string_view message) override;

 private:
  diagnostics::LineLogger information_;
  diagnostics::LineLogger warning_;
  diagnostics::LineLogger error_;
};

// The process's one console logger, on the standard error stream.
std::shared_ptr<Logger> stderrLogger();

}  // namespace trellium::servicemanager
