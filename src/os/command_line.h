#pragma once

#include <string>
#include <vector>

namespace trellium::os {

// The process's command line as typed, the program name first, in UTF-8.
std::vector<std::string> processArguments();

}  // namespace trellium::os
