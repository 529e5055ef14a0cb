#include "config/config_dump.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "config/value_plain_form.h"

namespace trellium::config {

namespace {

// A key with a level that starts with "password", or with "passphrase"
// anywhere. Looks for the word first: keys hold far more "." than "p".
bool isSecret(std::string_view key) {
  constexpr std::string_view kPassword = "password";
  for (std::size_t at = key.find(kPassword); at != std::string_view::npos; at = key.find(kPassword, at + 1)) {
    if (at > 0 && key[at - 1] == '.') return true;
  }
  return key.find("passphrase") != std::string_view::npos;
}

}  // namespace

std::string dumpText(const ConfigReader& reader) {
  std::vector<std::pair<std::string, std::string>> lines;
  reader.visitSettings(
      [&lines](const ConfigReader::Setting& setting) {
        std::string shown;
        if (isSecret(setting.key)) {
          shown = "********";
        } else {
          shown = setting.value == nullptr ? plainForm(std::optional<Value>()) : plainForm(*setting.value);
        }
        lines.emplace_back(setting.key, std::move(shown));
      },
      [](const ConfigReader::Setting& setting) { return isSecret(setting.key); });
  std::ranges::sort(lines, {}, &std::pair<std::string, std::string>::first);
  std::string text;
  for (const auto& [key, shown] : lines) text.append("    ").append(key).append(" = ").append(shown).append("\n");
  return text;
}

}  // namespace trellium::config
