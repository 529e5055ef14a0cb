#include <unistd.h>

#include "os/console.h"

namespace trellium::os {

// Terminals here interpret colour sequences themselves.
bool standardOutputTakesColour() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace trellium::os
