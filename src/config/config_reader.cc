#include "config/config_reader.h"

#include <algorithm>
#include <new>

#include "config/formats/format_reader.h"
#include "config/key_tree.h"
#include "config/precedence.h"
#include "diagnostics/ascii_case.h"
#include "diagnostics/system_error.h"
#include "os/file_system.h"

namespace trellium::config {

namespace {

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

// A tree deeper or larger than the readers allow is named with its file's
// path; other refusals keep the reader's words alone. The error keeps the
// reader's kind.
diagnostics::Error parseError(std::string_view path, const formats::ReadError& error) {
  std::string text = "While parsing config: ";
  if (error.kind == diagnostics::ErrorKind::kTooDeep || error.kind == diagnostics::ErrorKind::kTooLarge) {
    text += path;
    text += ": ";
  }
  return diagnostics::Error::foreign(text + error.message, error.kind);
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
    formats::ReadResult tree = formats::readerForExtension(found->extension)(*content, {});
    if (!tree) return std::unexpected(parseError(found->path, tree.error()));
    fileValues_ = lowerCaseKeys(std::move(*tree));
  } catch (const std::bad_alloc&) {
    return std::unexpected(diagnostics::pathError("read", found->path, diagnostics::outOfMemoryErrorCode()));
  }
  filePath_ = std::move(found->path);
  return {};
}

std::optional<std::string> ConfigReader::nonEmptyVariable(std::string_view name) const {
  std::optional<std::string> value = environment_(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

namespace {

// The variable names of a key and of its leading parts, kept from one key to
// the next for the levels the two share, with whether each leading part's
// variable is set once that has been asked.
class EnvironmentNames {
 public:
  EnvironmentNames(std::string prefix, const std::array<char, 256>& characters)
      : name_(std::move(prefix)), prefixSize_(name_.size()), characters_(characters) {}

  void follow(const ConfigReader::Setting& setting) {
    const std::size_t kept = std::min(setting.keptLevels, levelEnds_.size());
    levelEnds_.resize(kept);
    name_.resize(kept == 0 ? prefixSize_ : levelEnds_.back());
    leadingSet_.resize(std::min(leadingSet_.size(), kept));
    for (std::size_t i = kept; i < setting.levels.size(); ++i) {
      if (i > 0) append(".");
      append(setting.levels[i]);
      levelEnds_.push_back(name_.size());
    }
  }

  std::string_view ofKey() const { return name_; }

  // Whether the variable of any leading part is set, asking `isSet` about
  // each part not yet asked, shortest first, until one is.
  template <typename IsSet>
  bool anyLeadingPartSet(const IsSet& isSet) {
    if (!leadingSet_.empty() && leadingSet_.back()) return true;
    while (leadingSet_.size() + 1 < levelEnds_.size()) {
      leadingSet_.push_back(isSet(std::string_view(name_).substr(0, levelEnds_[leadingSet_.size()])));
      if (leadingSet_.back()) return true;
    }
    return false;
  }

 private:
  void append(std::string_view text) {
    for (char c : text) name_ += characters_[static_cast<unsigned char>(c)];
  }

  std::string name_;
  const std::size_t prefixSize_;
  const std::array<char, 256>& characters_;
  // Where the name ends after each level of the key.
  std::vector<std::size_t> levelEnds_;
  // For the leading parts asked so far, shortest first: whether the variable is set.
  std::vector<bool> leadingSet_;
};

}  // namespace

void ConfigReader::visitSettings(const SettingVisitor& visit, const KeyFilter& leaveOut) const {
  std::string prefix;
  if (!environmentPrefix_.empty()) {
    for (char c : environmentPrefix_ + "_") prefix += environmentNameCharacters_[static_cast<unsigned char>(c)];
  }
  EnvironmentNames names(std::move(prefix), environmentNameCharacters_);
  const auto isSet = [this](std::string_view name) { return nonEmptyVariable(name).has_value(); };
  walkKeys(fileValues_, [&](const KeyNode& node) {
    Setting setting{node.key, node.levels, node.keptLevels, node.value->is<Null>() ? nullptr : node.value};
    std::optional<Value> fromEnvironment;
    if (automaticEnvironment_) names.follow(setting);
    if (leaveOut && leaveOut(setting)) {
      setting.value = nullptr;
    } else {
      const Value* inFile = setting.value;
      const std::optional<SettingSource> source = winningSource([&](SettingSource from) {
        switch (from) {
          case SettingSource::kCommandLine:
            return false;  // options are laid over the decoded values
          case SettingSource::kEnvironment:
            if (!automaticEnvironment_) return false;
            if (std::optional<std::string> text = nonEmptyVariable(names.ofKey())) {
              fromEnvironment.emplace(std::move(*text));
              return true;
            }
            return false;
          case SettingSource::kFile:
            // A variable set for a leading part of the key hides it.
            return !(automaticEnvironment_ && names.anyLeadingPartSet(isSet)) && inFile != nullptr;
        }
        return false;
      });
      setting.value = source == SettingSource::kEnvironment ? &*fromEnvironment
                      : source == SettingSource::kFile      ? inFile
                                                            : nullptr;
    }
    visit(setting);
  });
}

Map ConfigReader::settingsUnder(std::span<const std::string_view> topLevelKeys) const {
  Map settings;
  // maps[i] is the map under the first i + 1 levels of the last key placed.
  // A key keeps those of the levels it shares with the key before, so each
  // level is found once.
  std::vector<Map*> maps;
  visitSettings([&](const Setting& setting) {
    if (maps.size() > setting.keptLevels) maps.resize(setting.keptLevels);
    if (setting.value == nullptr) return;
    Map* map = maps.empty() ? &settings : maps.back();
    // A level on the way that holds a value keeps it: the keys below it are
    // left out rather than put a map in the value's place.
    for (std::size_t i = maps.size(); i + 1 < setting.levels.size(); ++i) {
      const std::string_view level = setting.levels[i];
      auto next = map->find(level);
      if (next == map->end()) next = map->emplace(std::string(level), Map{}).first;
      if (!next->second.is<Map>()) return;
      map = &next->second.as<Map>();
      maps.push_back(map);
    }
    map->insert_or_assign(std::string(setting.levels.back()), *setting.value);
  }, [topLevelKeys](const Setting& setting) {
    return std::ranges::find(topLevelKeys, setting.levels.front()) == topLevelKeys.end();
  });
  return settings;
}

}  // namespace trellium::config
