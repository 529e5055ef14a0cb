#include <stdlib.h>

#include "os/command_line.h"
#include "winapi/utf16.h"

namespace trellium::os {

// The C run-time's own split of the command line, made before wmain by the
// same rules the service's command line is quoted by. CommandLineToArgvW
// would bring in shell32 and user32, whose loading costs more than the rest
// of start-up.
std::vector<std::string> processArguments() {
  std::vector<std::string> arguments;
  for (int i = 0; i < __argc; ++i) arguments.push_back(winapi::toUtf8(__wargv[i]));
  return arguments;
}

}  // namespace trellium::os
