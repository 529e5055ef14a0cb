#include "diagnostics/process_log.h"

#include <cstdlib>

namespace trellium::diagnostics {

LineLogger& processLog() {
  static LineLogger log(standardError(), "", true, true);
  return log;
}

void exitAfterFatalReport() { std::_Exit(1); }

}  // namespace trellium::diagnostics
