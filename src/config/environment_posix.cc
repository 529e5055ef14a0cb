#include <cstdlib>

#include "config/environment.h"

namespace trellium::config {

std::optional<std::string> environmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace trellium::config
