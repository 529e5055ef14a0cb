#include <cstdlib>

#include "diagnostics/process_end.h"

namespace trellium::diagnostics {

void endProcessNow(int status) { std::_Exit(status); }

}  // namespace trellium::diagnostics
