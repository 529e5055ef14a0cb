#include <algorithm>
#include <map>
#include <memory>
#include <string_view>

extern char** environ;

#include "os/environment.h"

namespace trellium::os {

EnvironmentLookup environmentSnapshot() {
  auto variables = std::make_shared<std::map<std::string, std::string, std::less<>>>();
  std::size_t longest = 0;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    // getenv answers with the first entry of a name.
    variables->emplace(text.substr(0, equals), text.substr(equals + 1));
    longest = std::max(longest, equals);
  }
  return [variables, longest](std::string_view name) -> std::optional<std::string> {
    // Only the head of a long name is looked at: no name held is longer.
    const std::size_t nul = name.substr(0, longest + 1).find('\0');
    if (nul != std::string_view::npos) name = name.substr(0, nul);
    if (name.size() > longest) return std::nullopt;
    auto found = variables->find(name);
    if (found == variables->end()) return std::nullopt;
    return found->second;
  };
}

}  // namespace trellium::os
