#include <vector>

#include "config/command_line.h"

int wmain() {
  using namespace trellium;
  std::vector<std::string> arguments = config::processArguments();
  config::FlagSet flags = config::defineOptions(arguments.empty() ? std::string() : arguments.front());
  if (!arguments.empty()) arguments.erase(arguments.begin());
  config::parseOrExit(flags, arguments);
  return 0;
}
