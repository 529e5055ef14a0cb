#include "config/config_dump.h"

#include "config/plain_form.h"

namespace trellium::config {

namespace {

bool isSecret(const std::string& key) {
  return key.find(".password") != std::string::npos || key.find("passphrase") != std::string::npos;
}

}  // namespace

std::string dumpText(const ConfigReader& reader) {
  std::string text;
  for (const ConfigReader::KeyValue& entry : reader.allValues(isSecret)) {
    text += "    " + entry.key + " = ";
    text += isSecret(entry.key) ? "********" : plainForm(entry.value);
    text += '\n';
  }
  return text;
}

}  // namespace trellium::config
