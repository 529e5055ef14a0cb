#pragma once

#include <string>
#include <vector>

#include "config/flag_set.h"

namespace trellium::config {

// The program's four options, defined in this order: verbose, debug, service,
// workdir.
FlagSet defineOptions(std::string programName);

// Parses the arguments after the program name. A request for help prints the
// usage listing and ends the process with status 0; a malformed command line
// prints its message and the listing and ends it with status 2. Both go to
// standard error only.
void parseOrExit(FlagSet& flags, const std::vector<std::string>& arguments);

}  // namespace trellium::config
