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

// How many leading bytes the two texts share. A plain loop: the long keys of
// deep files compare this way once each, and it stays cheap unoptimised too.
std::size_t sharedLength(std::string_view a, std::string_view b) {
  const std::size_t most = std::min(a.size(), b.size());
  std::size_t length = 0;
  while (length < most && a[length] == b[length]) ++length;
  return length;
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

void ConfigReader::appendEnvironmentName(std::string& name, std::string_view key) const {
  for (char c : key) name += environmentNameCharacters_[static_cast<unsigned char>(c)];
}

std::optional<std::string> ConfigReader::nonEmptyVariable(const std::string& name) const {
  std::optional<std::string> value = environment_(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::optional<std::string> ConfigReader::environmentValue(std::string_view key) const {
  std::string name;
  name.reserve(environmentPrefix_.size() + 1 + key.size());
  if (!environmentPrefix_.empty()) {
    appendEnvironmentName(name, environmentPrefix_);
    appendEnvironmentName(name, "_");
  }
  appendEnvironmentName(name, key);
  return nonEmptyVariable(name);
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

void ConfigReader::visitValues(const ValueVisitor& visit, const KeyFilter& leaveOut) const {
  Leaves leaves = listLeaves(fileValues_);
  const auto keyOf = [&leaves](const Leaves::Leaf& leaf) { return leaves.keyOf(leaf); };
  if (!std::ranges::is_sorted(leaves.list, {}, keyOf)) std::ranges::sort(leaves.list, {}, keyOf);
  // Without "." inside map keys, a key's levels lead to where it was found.
  const auto fileValueOf = [&](const Leaves::Leaf& leaf) -> const Value* {
    const Value* found = leaves.dottedKeys ? findAtKey(fileValues_, keyOf(leaf)) : leaf.value;
    return found == nullptr || found->is<Null>() ? nullptr : found;
  };
  // The variable name of the last key looked up; the next key rewrites only
  // what follows the part it shares with it.
  std::string name;
  if (!environmentPrefix_.empty()) {
    appendEnvironmentName(name, environmentPrefix_);
    appendEnvironmentName(name, "_");
  }
  const std::size_t nameStart = name.size();
  // The leading parts of the last key looked up, shortest first, each as the
  // offset of the "." that ends it and, once asked, whether its variable is
  // set. Sorted keys share them with the keys before.
  struct Leading {
    std::size_t end;
    std::optional<bool> set;
  };
  std::vector<Leading> leading;
  // How many of the leading parts, from the first, are known to be unset.
  std::size_t knownUnset = 0;
  std::string_view previous;
  const auto hidden = [&] {
    for (; knownUnset < leading.size(); ++knownUnset) {
      Leading& part = leading[knownUnset];
      if (!part.set) part.set = nonEmptyVariable(name.substr(0, nameStart + part.end)).has_value();
      if (*part.set) return true;
    }
    return false;
  };
  for (const Leaves::Leaf& leaf : leaves.list) {
    const std::string_view key = keyOf(leaf);
    if (leaveOut && leaveOut(key)) {
      visit(key, nullptr);
      continue;
    }
    if (!automaticEnvironment_) {
      visit(key, fileValueOf(leaf));
      continue;
    }
    const std::size_t shared = sharedLength(key, previous);
    while (!leading.empty() && leading.back().end >= shared) leading.pop_back();
    knownUnset = std::min(knownUnset, leading.size());
    const std::size_t from = leading.empty() ? 0 : leading.back().end + 1;
    for (std::size_t dot = key.find('.', from); dot != std::string_view::npos; dot = key.find('.', dot + 1)) {
      leading.push_back({dot, std::nullopt});
    }
    name.resize(nameStart + shared);
    appendEnvironmentName(name, key.substr(name.size() - nameStart));
    previous = key;
    if (std::optional<std::string> text = nonEmptyVariable(name)) {
      const Value value(std::move(*text));
      visit(key, &value);
    } else {
      visit(key, hidden() ? nullptr : fileValueOf(leaf));
    }
  }
}

Map ConfigReader::allSettings() const {
  Map settings;
  // The maps on the way to the last key placed, one for each of its levels
  // but the last, with the offset of the "." that ends that level. Sorted
  // keys share them with the key before, so each level is found once.
  struct Level {
    std::size_t end;
    Map* map;
  };
  std::vector<Level> path;
  std::string_view previous;
  visitValues([&](std::string_view key, const Value* value) {
    if (value == nullptr) return;
    const std::size_t shared = sharedLength(key, previous);
    previous = key;
    while (!path.empty() && path.back().end >= shared) path.pop_back();
    Map* map = path.empty() ? &settings : path.back().map;
    std::size_t from = path.empty() ? 0 : path.back().end + 1;
    // A level on the way that holds no map is replaced by one.
    for (std::size_t dot = key.find('.', from); dot != std::string_view::npos; dot = key.find('.', from)) {
      const std::string_view level = key.substr(from, dot - from);
      auto next = map->find(level);
      if (next == map->end()) next = map->emplace(std::string(level), Map{}).first;
      if (!next->second.is<Map>()) next->second = Value(Map{});
      map = &next->second.as<Map>();
      path.push_back({dot, map});
      from = dot + 1;
    }
    map->insert_or_assign(std::string(key.substr(from)), *value);
  });
  return settings;
}

ConfigReader& configReader() {
  static ConfigReader reader;
  return reader;
}

}  // namespace trellium::config
