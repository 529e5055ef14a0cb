#include <unistd.h>

#include "config/console_colour.h"

namespace trellium::config {

// Terminals here interpret colour sequences themselves.
bool standardOutputTakesColour() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace trellium::config
