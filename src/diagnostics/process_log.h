#pragma once

#include <functional>

#include "diagnostics/line_logger.h"

namespace trellium::diagnostics {

// The process-wide log on standard error, with date and time and no prefix.
LineLogger& processLog();

// Runs `writeReport`, which writes a fatal report, then ends the process at
// once with status 1. One report at a time, and whole: from here to the end
// of the process no other thread gets past exitAfterFatalReport or
// exitProcess, so a second failure or a normal end meanwhile cannot cut the
// report short or end the process with another status.
[[noreturn]] void exitAfterFatalReport(const std::function<void()>& writeReport);

// Ends the process with `status` as _Exit does, once any fatal report being
// written is whole (that report's end then comes first).
[[noreturn]] void exitProcess(int status);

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
