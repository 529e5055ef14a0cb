#pragma once

// The lookup of configuration keys written as plainly as it reads: every path
// listed in full, and each key looked up on its own from the top. Tests hold
// the product's single walk over all keys against it.

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/formats/key_levels.h"
#include "config/value.h"
#include "os/environment.h"

namespace trellium::testing {

using config::Map;
using config::Null;
using config::Value;


// `path` is empty at the top and ends with "." below it.
inline void collectKeys(const Map& map, const std::string& path, std::vector<std::string>& keys) {
  for (const auto& [key, value] : map) {
    const std::string joined = path + key;
    if (value.is<Map>()) {
      collectKeys(value.as<Map>(), joined + ".", keys);
    } else {
      keys.push_back(joined);
    }
  }
}

// Every path to a value that is not a map, joined by "."; each text once, sorted.
inline std::vector<std::string> everyKey(const Map& top) {
  std::vector<std::string> keys;
  collectKeys(top, "", keys);
  std::ranges::sort(keys);
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// At each map, the runs of the remaining levels as whole keys, longest first;
// a run that leads nowhere gives way to a shorter one.
inline const Value* findLevels(const Map& map, std::span<const std::string> levels) {
  for (std::size_t run = levels.size(); run > 0; --run) {
    auto found = map.find(config::formats::joinKeyLevels(levels.first(run)));
    if (found == map.end()) continue;
    if (run == levels.size()) return &found->second;
    if (!found->second.is<Map>()) continue;
    if (const Value* deeper = findLevels(found->second.as<Map>(), levels.subspan(run))) return deeper;
  }
  return nullptr;
}

inline std::string variableName(std::string_view key) {
  std::string name = "GATEWAY_";
  for (char c : key) {
    if (c == '.' || c == '-') {
      name += '_';
    } else {
      name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  return name;
}

// The value of `key` as the program's reader defines it: a non-empty
// variable first; none when a leading part's variable is set; else the
// file's value, a null counting as none.
inline std::optional<Value> lookUp(const Map& fileValues, const os::EnvironmentLookup& environment,
                                   std::string_view key) {
  const auto set = [&](std::string_view part) {
    std::optional<std::string> text = environment(variableName(part));
    return text && !text->empty() ? text : std::nullopt;
  };
  if (auto text = set(key)) return Value(*text);
  for (std::size_t dot = key.find('.'); dot != std::string_view::npos; dot = key.find('.', dot + 1)) {
    if (set(key.substr(0, dot))) return std::nullopt;
  }
  const std::vector<std::string> levels = config::formats::splitKeyLevels(key);
  const Value* found = findLevels(fileValues, levels);
  if (found == nullptr || found->is<Null>()) return std::nullopt;
  return *found;
}

// Places `value` under the levels of `key`, walking from the top each time;
// a level on the way that holds a value keeps it, and the key is left out.
inline void placeFromTheTop(Map& top, std::string_view key, const Value& value) {
  Map* map = &top;
  for (std::size_t dot = key.find('.'); dot != std::string_view::npos; dot = key.find('.')) {
    Value& level = map->try_emplace(std::string(key.substr(0, dot)), Map{}).first->second;
    if (!level.is<Map>()) return;
    map = &level.as<Map>();
    key.remove_prefix(dot + 1);
  }
  (*map)[std::string(key)] = value;
}

}  // namespace trellium::testing
