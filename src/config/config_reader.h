#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/value.h"
#include "diagnostics/error.h"
#include "os/environment.h"

namespace trellium::config {

// The store of the configuration file's values, answering lookups that put a
// non-empty environment variable before the file. Keys are lower case, their
// levels joined by ".".
class ConfigReader {
 public:
  static constexpr std::string_view kFileBaseName = "config";
  // Tried in this order within each search directory.
  static constexpr std::string_view kExtensions[] = {"json", "toml",   "yaml", "yml", "properties", "props",
                                                     "prop", "hcl",    "tfvars", "dotenv", "env", "ini"};

  // Lookups consult the environment first, through `lookup`.
  void turnOnAutomaticEnvironment(os::EnvironmentLookup lookup);
  // The variable for key K is the prefix, "_" and K, upper-cased, with the
  // rewriting applied to every character.
  void setEnvironmentPrefix(std::string prefix);
  void setEnvironmentNameRewriting(std::vector<std::pair<char, char>> rewrites);

  // Directories to look for the file in, in the order added; a directory
  // already in the list is not added again.
  void addSearchDirectory(std::string directory);

  // Finds the first "config.<extension>" that exists and is not a directory,
  // reads it with the reader its extension names and makes its tree, with
  // lower-case keys, the file values. No file found is no error: the values
  // stay as they are. A file that cannot be read, or not held in memory,
  // fails as the system reports it; one that cannot be parsed with "While
  // parsing config: " and the reader's message, which for a tree deeper or
  // larger than the readers allow is led by the file's path.
  diagnostics::Status readConfigFile();

  // The path of the file read; empty before one is found.
  const std::string& filePath() const { return filePath_; }

  // One key of the file values with what it stands for: a non-empty
  // environment variable's text; nothing when a variable for a leading part
  // of the key is set (it hides the key); otherwise the file's value, where a
  // null counts as nothing.
  struct Setting {
    // The key's levels joined by ".", and the levels one by one.
    std::string_view key;
    std::span<const std::string_view> levels;
    // How many leading levels this key shares with the one visited before.
    std::size_t keptLevels;
    // Null for nothing.
    const Value* value;
  };
  using SettingVisitor = std::function<void(const Setting&)>;
  // Tells, from a Setting's key and levels, whether to leave it out.
  using KeyFilter = std::function<bool(const Setting& setting)>;
  // Calls `visit` once for every key of the file values, a key before the keys
  // it is a leading part of, otherwise in no particular order; keys that
  // `leaveOut` names come with nothing, and nothing is looked up for them.
  // Leading parts shared by keys are looked up once, and only names that the
  // environment can hold are asked for. What a Setting shows stays valid
  // until `visit` returns.
  void visitSettings(const SettingVisitor& visit, const KeyFilter& leaveOut = nullptr) const;

  // Every key that has a value and whose first level is one of
  // `topLevelKeys`, as a tree split at ".". Where a key is both a value and
  // the start of longer keys, the value wins and the longer ones are left
  // out. Nothing is looked up for the other keys.
  Map settingsUnder(std::span<const std::string_view> topLevelKeys) const;

 private:
  // The variable's text when it is set and not empty.
  std::optional<std::string> nonEmptyVariable(std::string_view name) const;

  bool automaticEnvironment_ = false;
  os::EnvironmentLookup environment_;
  std::string environmentPrefix_;
  // What each byte of a key becomes in a variable's name: upper-cased, then rewritten.
  static std::array<char, 256> environmentNameCharacters(const std::vector<std::pair<char, char>>& rewrites);
  std::array<char, 256> environmentNameCharacters_ = environmentNameCharacters({});
  std::vector<std::string> searchDirectories_;
  Map fileValues_;
  std::string filePath_;
};

}  // namespace trellium::config
