#pragma once

#include "diagnostics/line_logger.h"

namespace trellium::diagnostics {

// The process-wide log on standard error, with date and time and no prefix.
LineLogger& processLog();

// Ends the process at once with status 1: no clean-up, no waiting for threads.
[[noreturn]] void exitAfterFatalReport();

// A fatal report: one record on the process log, then the end of the process.
template <typename... Args>
[[noreturn]] void fatal(const Args&... args) {
  processLog().print(args...);
  exitAfterFatalReport();
}

template <typename... Args>
[[noreturn]] void fatalFormat(std::string_view format, const Args&... args) {
  processLog().printFormat(format, args...);
  exitAfterFatalReport();
}

}  // namespace trellium::diagnostics
