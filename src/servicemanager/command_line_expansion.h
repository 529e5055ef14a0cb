#pragma once

#include <span>
#include <string>
#include <string_view>

#include "diagnostics/error.h"

namespace trellium::servicemanager {

// The first variable reference in `text`: a '%', one or more characters that
// are not '%', and the next '%'. The service control manager replaces such a
// stretch of a service's command line at every start when a variable of that
// name is defined in its environment then. Empty when `text` holds none.
std::string_view firstVariableReference(std::string_view text);

// Fails when the service control manager could start the service with another
// command line than that of `program` and `arguments` (UTF-8): when the line
// holds a variable reference. Nothing escapes a '%', and which variables are
// defined may change after the install, so every reference counts. The error
// names the reference and the program or argument that holds it, or the run
// of them that it spans.
diagnostics::Status checkCommandLineKeptAtStart(std::string_view program, std::span<const std::string> arguments);

}  // namespace trellium::servicemanager
