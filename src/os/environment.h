#pragma once

#include <functional>
#include <optional>
#include <string>

namespace trellium::os {

// Reads one environment variable by name: none when it is not set. Tests hand
// the configuration a lookup of their own instead of the process's.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process's environment variable `name`, in UTF-8; none when not set.
std::optional<std::string> environmentVariable(const std::string& name);

// The process's environment as it is now, answering every name as
// environmentVariable would have at this moment. Loading the configuration
// asks for a variable per key, and asking a copy is far cheaper than asking
// the system thousands of times.
EnvironmentLookup environmentSnapshot();

}  // namespace trellium::os
