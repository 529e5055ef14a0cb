#include "diagnostics/process_log.h"

namespace trellium::diagnostics {

LineLogger& processLog() {
  static LineLogger log(standardError(), "", true, true);
  return log;
}

}  // namespace trellium::diagnostics
