#include "diagnostics/fatal_report_copy.h"

#include <atomic>

namespace trellium::diagnostics {
namespace {

constinit std::atomic<FatalReportCopy> reportCopy{nullptr};

}  // namespace

void copyFatalReportsTo(FatalReportCopy copy) { reportCopy.store(copy); }

void copyFatalReport(std::string_view report) {
  FatalReportCopy copy = reportCopy.load();
  if (copy == nullptr) return;
  while (!report.empty() && report.back() == '\n') report.remove_suffix(1);
  copy(report);
}

}  // namespace trellium::diagnostics
