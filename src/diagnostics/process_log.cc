#include "diagnostics/process_log.h"

#include "diagnostics/fatal_report_copy.h"

namespace trellium::diagnostics {

LineLogger& processLog() {
  static LineLogger log(standardError(), "", true, true);
  return log;
}

void writeFatalReport(std::string_view message) {
  processLog().write(message);
  copyFatalReport(message);
}

}  // namespace trellium::diagnostics
