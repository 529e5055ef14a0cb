#include "config/config_reader.h"

#include <algorithm>
#include <sstream>

#include "config/file_system.h"
#include "config/formats/format_reader.h"
#include "config/formats/key_levels.h"
#include "config/key_tree.h"

namespace trellium::config {

namespace {

using FormatReader = formats::ReadResult (*)(std::istream&);

FormatReader readerFor(std::string_view extension) {
  if (extension == "json") return formats::readJson;
  if (extension == "toml") return formats::readToml;
  if (extension == "yaml" || extension == "yml") return formats::readYaml;
  if (extension == "properties" || extension == "props" || extension == "prop") {
    return formats::readJavaProperties;
  }
  if (extension == "hcl" || extension == "tfvars") return formats::readHcl;
  if (extension == "dotenv" || extension == "env") return formats::readDotenv;
  return formats::readIni;
}

struct FoundFile {
  std::string path;
  std::string_view extension;
};

std::optional<FoundFile> findConfigFile(const std::vector<std::string>& directories) {
  for (const std::string& directory : directories) {
    for (std::string_view extension : ConfigReader::kExtensions) {
      std::string name = std::string(ConfigReader::kFileBaseName) + "." + std::string(extension);
      std::string candidate = joinPath(directory, name);
      if (pathKind(candidate) == PathKind::kFile) return FoundFile{std::move(candidate), extension};
    }
  }
  return std::nullopt;
}

// Places `value` under `levels`; a level on the way that holds no map is
// replaced by one.
void placeReplacing(Map& top, const std::vector<std::string>& levels, Value value) {
  Map* map = &top;
  for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
    Value& next = (*map)[levels[i]];
    if (!next.is<Map>()) next = Value(Map{});
    map = &next.as<Map>();
  }
  (*map)[levels.back()] = std::move(value);
}

}  // namespace

void ConfigReader::turnOnAutomaticEnvironment(EnvironmentLookup lookup) {
  automaticEnvironment_ = true;
  environment_ = std::move(lookup);
}

void ConfigReader::setEnvironmentPrefix(std::string prefix) { environmentPrefix_ = std::move(prefix); }

void ConfigReader::setEnvironmentNameRewriting(std::vector<std::pair<char, char>> rewrites) {
  environmentRewrites_ = std::move(rewrites);
}

void ConfigReader::addSearchDirectory(std::string directory) {
  if (std::find(searchDirectories_.begin(), searchDirectories_.end(), directory) == searchDirectories_.end()) {
    searchDirectories_.push_back(std::move(directory));
  }
}

diagnostics::Status ConfigReader::readConfigFile() {
  std::optional<FoundFile> found = findConfigFile(searchDirectories_);
  if (!found) return {};
  auto content = readWholeFile(found->path);
  if (!content) return std::unexpected(content.error());
  std::istringstream in(std::move(*content));
  formats::ReadResult tree = readerFor(found->extension)(in);
  if (!tree) return std::unexpected(diagnostics::Error::foreign("While parsing config: " + tree.error()));
  fileValues_ = lowerCaseKeys(std::move(*tree));
  filePath_ = std::move(found->path);
  return {};
}

std::vector<std::string> ConfigReader::allKeys() const { return listKeys(fileValues_); }

std::optional<std::string> ConfigReader::environmentValue(std::string_view key) const {
  std::string name = environmentPrefix_.empty() ? std::string(key) : environmentPrefix_ + "_" + std::string(key);
  name = upperCaseAscii(name);
  for (char& c : name) {
    for (auto [from, to] : environmentRewrites_) {
      if (c == from) {
        c = to;
        break;
      }
    }
  }
  std::optional<std::string> value = environment_(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::optional<Value> ConfigReader::get(std::string_view key) const {
  std::string lowered = lowerCaseAscii(key);
  std::vector<std::string> levels = formats::splitKeyLevels(lowered);
  if (automaticEnvironment_) {
    if (auto text = environmentValue(lowered)) return Value(std::move(*text));
    std::string leading;
    for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
      leading += (i > 0 ? "." : "") + levels[i];
      if (environmentValue(leading)) return std::nullopt;
    }
  }
  const Value* found = findAtLevels(fileValues_, levels);
  if (found == nullptr || found->is<Null>()) return std::nullopt;
  return *found;
}

Map ConfigReader::allSettings() const {
  std::vector<std::string> keys = allKeys();
  std::sort(keys.begin(), keys.end());
  Map settings;
  for (const std::string& key : keys) {
    std::optional<Value> value = get(key);
    if (!value) continue;
    placeReplacing(settings, formats::splitKeyLevels(key), std::move(*value));
  }
  return settings;
}

ConfigReader& configReader() {
  static ConfigReader reader;
  return reader;
}

}  // namespace trellium::config
