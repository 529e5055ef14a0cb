#pragma once

#include <string_view>

#include "diagnostics/line_logger.h"
#include "diagnostics/process_end.h"

namespace trellium::diagnostics {

// The process-wide log on standard error, with date and time and no prefix.
LineLogger& processLog();

// Writes `message` as a record of the process log and hands it to the fatal
// report's copy (fatal_report_copy.h), if one is set.
void writeFatalReport(std::string_view message);

// A fatal report: one record on the process log, then the end of the process.
template <typename... Args>
[[noreturn]] void fatal(const Args&... args) {
  exitAfterFatalReport([&] { writeFatalReport(sprint(args...)); });
}

template <typename... Args>
[[noreturn]] void fatalFormat(std::string_view format, const Args&... args) {
  exitAfterFatalReport([&] { writeFatalReport(sprintf(format, args...)); });
}

}  // namespace trellium::diagnostics
