#pragma once

#include "diagnostics/line_logger.h"
#include "diagnostics/process_end.h"

namespace trellium::diagnostics {

// The process-wide log on standard error, with date and time and no prefix.
LineLogger& processLog();

// A fatal report: one record on the process log, then the end of the process.
template <typename... Args>
[[noreturn]] void fatal(const Args&... args) {
  exitAfterFatalReport([&] { processLog().print(args...); });
}

template <typename... Args>
[[noreturn]] void fatalFormat(std::string_view format, const Args&... args) {
  exitAfterFatalReport([&] { processLog().printFormat(format, args...); });
}

}  // namespace trellium::diagnostics
