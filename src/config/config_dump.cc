#include "config/config_dump.h"

#include <algorithm>

#include "config/plain_form.h"

namespace trellium::config {

namespace {

bool isSecret(const std::string& key) {
  return key.find(".password") != std::string::npos || key.find("passphrase") != std::string::npos;
}

}  // namespace

std::string dumpText(const ConfigReader& reader) {
  std::vector<std::string> keys = reader.allKeys();
  std::sort(keys.begin(), keys.end());
  std::string text;
  for (const std::string& key : keys) {
    text += "    " + key + " = ";
    text += isSecret(key) ? "********" : plainForm(reader.get(key));
    text += '\n';
  }
  return text;
}

}  // namespace trellium::config
