#include "config/config_reader.h"

#include <algorithm>
#include <new>
#include <sstream>

#include "config/formats/format_reader.h"
#include "config/key_tree.h"
#include "diagnostics/ascii_case.h"
#include "diagnostics/system_error.h"
#include "os/file_system.h"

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
      std::string candidate = os::joinPath(directory, name);
      if (os::pathKind(candidate) == os::PathKind::kFile) return FoundFile{std::move(candidate), extension};
    }
  }
  return std::nullopt;
}

// Places `value` under the levels of `key`, split at "."; a level on the way
// that holds no map is replaced by one.
void placeReplacing(Map& top, std::string_view key, Value value) {
  Map* map = &top;
  for (std::size_t dot = key.find('.'); dot != std::string_view::npos; dot = key.find('.')) {
    const std::string_view level = key.substr(0, dot);
    auto next = map->find(level);
    if (next == map->end()) next = map->emplace(std::string(level), Map{}).first;
    if (!next->second.is<Map>()) next->second = Value(Map{});
    map = &next->second.as<Map>();
    key.remove_prefix(dot + 1);
  }
  map->insert_or_assign(std::string(key), std::move(value));
}

diagnostics::Error parseError(std::string_view path, const formats::ReadError& error) {
  std::string text = "While parsing config: ";
  if (error.isTooDeep) {
    text += path;
    text += ": ";
  }
  return diagnostics::Error::foreign(text + error.message);
}

}  // namespace

std::array<char, 256> ConfigReader::environmentNameCharacters(const std::vector<std::pair<char, char>>& rewrites) {
  std::array<char, 256> characters{};
  for (std::size_t i = 0; i < characters.size(); ++i) {
    char c = diagnostics::upperCaseAscii(std::string(1, static_cast<char>(i))).front();
    for (auto [from, to] : rewrites) {
      if (c == from) {
        c = to;
        break;
      }
    }
    characters[i] = c;
  }
  return characters;
}

void ConfigReader::turnOnAutomaticEnvironment(os::EnvironmentLookup lookup) {
  automaticEnvironment_ = true;
  environment_ = std::move(lookup);
}

void ConfigReader::setEnvironmentPrefix(std::string prefix) { environmentPrefix_ = std::move(prefix); }

void ConfigReader::setEnvironmentNameRewriting(std::vector<std::pair<char, char>> rewrites) {
  environmentNameCharacters_ = environmentNameCharacters(rewrites);
}

void ConfigReader::addSearchDirectory(std::string directory) {
  if (std::find(searchDirectories_.begin(), searchDirectories_.end(), directory) == searchDirectories_.end()) {
    searchDirectories_.push_back(std::move(directory));
  }
}

diagnostics::Status ConfigReader::readConfigFile() {
  std::optional<FoundFile> found = findConfigFile(searchDirectories_);
  if (!found) return {};
  try {
    auto content = os::readWholeFile(found->path);
    if (!content) return std::unexpected(content.error());
    std::istringstream in(std::move(*content));
    formats::ReadResult tree = readerFor(found->extension)(in);
    if (!tree) return std::unexpected(parseError(found->path, tree.error()));
    fileValues_ = lowerCaseKeys(std::move(*tree));
  } catch (const std::bad_alloc&) {
    return std::unexpected(diagnostics::pathError("read", found->path, diagnostics::outOfMemoryErrorCode()));
  }
  filePath_ = std::move(found->path);
  return {};
}

std::vector<std::string> ConfigReader::allKeys() const { return listKeys(fileValues_); }

std::optional<std::string> ConfigReader::environmentValue(std::string_view key) const {
  std::string name;
  name.reserve(environmentPrefix_.size() + 1 + key.size());
  const auto append = [&](std::string_view text) {
    for (char c : text) name += environmentNameCharacters_[static_cast<unsigned char>(c)];
  };
  if (!environmentPrefix_.empty()) {
    append(environmentPrefix_);
    append("_");
  }
  append(key);
  std::optional<std::string> value = environment_(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::optional<Value> ConfigReader::fileValue(std::string_view key) const {
  const Value* found = findAtKey(fileValues_, key);
  if (found == nullptr || found->is<Null>()) return std::nullopt;
  return *found;
}

std::optional<Value> ConfigReader::get(std::string_view key) const {
  std::string lowered = diagnostics::lowerCaseAscii(key);
  if (automaticEnvironment_) {
    if (auto text = environmentValue(lowered)) return Value(std::move(*text));
    for (std::size_t dot = lowered.find('.'); dot != std::string::npos; dot = lowered.find('.', dot + 1)) {
      if (environmentValue(std::string_view(lowered).substr(0, dot))) return std::nullopt;
    }
  }
  return fileValue(lowered);
}

std::vector<ConfigReader::KeyValue> ConfigReader::allValues(
    const std::function<bool(const std::string&)>& leaveOut) const {
  bool dottedKeys = false;
  std::vector<Leaf> leaves = listLeaves(fileValues_, dottedKeys);
  std::sort(leaves.begin(), leaves.end(), [](const Leaf& a, const Leaf& b) { return a.key < b.key; });
  // Without "." inside map keys, a key's levels lead to where it was found.
  const auto fileValueOf = [&](const Leaf& leaf) -> std::optional<Value> {
    if (dottedKeys) return fileValue(leaf.key);
    if (leaf.value->is<Null>()) return std::nullopt;
    return *leaf.value;
  };
  std::vector<KeyValue> values;
  values.reserve(leaves.size());
  // The leading parts of the last key looked up, shortest first, each as the
  // offset of the "." that ends it and, once asked, whether its variable is
  // set. Sorted keys share them with the keys before.
  struct Leading {
    std::size_t end;
    std::optional<bool> set;
  };
  std::vector<Leading> leading;
  std::string_view previous;
  const auto hidden = [&](std::string_view key) {
    for (Leading& part : leading) {
      if (!part.set) part.set = environmentValue(key.substr(0, part.end)).has_value();
      if (*part.set) return true;
    }
    return false;
  };
  for (const Leaf& leaf : leaves) {
    const std::string& key = leaf.key;
    std::optional<Value> value;
    if (!leaveOut || !leaveOut(key)) {
      if (automaticEnvironment_) {
        const std::size_t shared = std::ranges::mismatch(key, previous).in1 - key.begin();
        while (!leading.empty() && leading.back().end >= shared) leading.pop_back();
        const std::size_t from = leading.empty() ? 0 : leading.back().end + 1;
        for (std::size_t dot = key.find('.', from); dot != std::string::npos; dot = key.find('.', dot + 1)) {
          leading.push_back({dot, std::nullopt});
        }
      }
      if (auto text = automaticEnvironment_ ? environmentValue(key) : std::nullopt) {
        value = Value(std::move(*text));
      } else if (!hidden(key)) {
        value = fileValueOf(leaf);
      }
      previous = key;
    }
    values.push_back({key, std::move(value)});
  }
  return values;
}

Map ConfigReader::allSettings() const {
  Map settings;
  for (KeyValue& entry : allValues()) {
    if (!entry.value) continue;
    placeReplacing(settings, entry.key, std::move(*entry.value));
  }
  return settings;
}

ConfigReader& configReader() {
  static ConfigReader reader;
  return reader;
}

}  // namespace trellium::config
