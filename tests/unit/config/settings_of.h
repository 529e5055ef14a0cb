#pragma once

#include <map>
#include <string>

#include "config/config_reader.h"
#include "config/value_plain_form.h"

namespace trellium::testing {

using config::ConfigReader;
using config::Value;
using config::plainForm;


// Every key the reader visits with the plain form of its value ("<nil>" for
// none). A key visited twice fails the test that reads it: it shows twice here.
inline std::map<std::string, std::string> settingsOf(const ConfigReader& reader) {
  std::map<std::string, std::string> settings;
  reader.visitSettings([&settings](const ConfigReader::Setting& setting) {
    const std::string shown = setting.value == nullptr ? plainForm(std::optional<Value>()) : plainForm(*setting.value);
    auto [at, added] = settings.emplace(setting.key, shown);
    if (!added) at->second += " (visited twice)";
  });
  return settings;
}

}  // namespace trellium::testing
