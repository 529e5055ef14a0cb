#include "diagnostics/process_end.h"

#include <cstdlib>
#include <mutex>

namespace trellium::diagnostics {
namespace {

// Taken by the thread that ends the process and never released. Recursive,
// so that a failure inside a report still ends the process.
std::recursive_mutex& endOfProcess() {
  static std::recursive_mutex gate;
  return gate;
}

}  // namespace

void exitAfterFatalReport(const std::function<void()>& writeReport) { exitAfterFatalReport(1, writeReport); }

void exitAfterFatalReport(std::uint32_t status, const std::function<void()>& writeReport) {
  endOfProcess().lock();
  writeReport();
  endProcessNow(static_cast<int>(status));
}

void exitProcess(int status) {
  endOfProcess().lock();
  std::_Exit(status);
}

}  // namespace trellium::diagnostics
