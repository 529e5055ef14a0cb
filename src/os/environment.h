#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace trellium::os {

// Reads one environment variable by name, up to the name's first NUL as the
// system reads it: none when it is not set. Tests hand the configuration a
// lookup of their own instead of the process's.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process's environment as it is now, answering every name as the
// system would have at this moment (in UTF-8). Loading the configuration
// asks for a variable per key, and asking a copy is far cheaper than asking
// the system thousands of times. A name longer than any the copy could match
// costs no more than a short one, whatever its length.
EnvironmentLookup environmentSnapshot();

}  // namespace trellium::os
