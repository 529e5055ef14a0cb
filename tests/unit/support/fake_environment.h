#pragma once

#include <map>
#include <optional>
#include <string>

#include "os/environment.h"

namespace trellium::testing {

// An environment made of the given variables only.
inline os::EnvironmentLookup fakeEnvironment(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

}  // namespace trellium::testing
