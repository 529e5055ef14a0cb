#include "config/config_dump.h"

#include "config/plain_form.h"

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
  std::string text;
  reader.visitValues(
      [&text](std::string_view key, const Value* value) {
        text.append("    ").append(key).append(" = ");
        if (isSecret(key)) {
          text += "********";
        } else {
          text += value == nullptr ? plainForm(std::optional<Value>()) : plainForm(*value);
        }
        text += '\n';
      },
      isSecret);
  return text;
}

}  // namespace trellium::config
