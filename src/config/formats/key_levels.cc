#include "config/formats/key_levels.h"

#include <algorithm>
#include <utility>

namespace trellium::config::formats {
namespace {

void appendLevel(std::string& path, std::string_view key) {
  path += '.';
  path += key;
}

// Moves every value below `subtree` into `into` under whole keys that start
// with `prefix`. Nothing collides: while a key holds a map, its map sees no
// joined keys with that key's prefix.
void flattenInto(Map& into, const std::string& prefix, Map&& subtree) {
  for (auto& [key, value] : subtree) {
    std::string joined = joinKey(prefix, key);
    if (value.is<Map>()) {
      flattenInto(into, joined, std::move(value.as<Map>()));
    } else {
      into.insert_or_assign(std::move(joined), std::move(value));
    }
  }
}

}  // namespace

std::string joinKey(std::string_view path, std::string_view key) {
  std::string joined(path);
  appendLevel(joined, key);
  return joined;
}

std::string joinKeyLevels(std::span<const std::string> levels) {
  std::string joined = levels.front();
  for (const std::string& level : levels.subspan(1)) appendLevel(joined, level);
  return joined;
}

std::vector<std::string> splitKeyLevels(std::string_view key) {
  std::vector<std::string> levels;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = key.find('.', start);
    if (dot == std::string_view::npos) {
      levels.emplace_back(key.substr(start));
      return levels;
    }
    levels.emplace_back(key.substr(start, dot - start));
    start = dot + 1;
  }
}

std::size_t countKeyLevels(std::string_view key) {
  return static_cast<std::size_t>(std::ranges::count(key, '.')) + 1;
}

void placeAtLevels(Map& top, std::span<const std::string> levels, Value value) {
  Map* map = &top;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const std::string& level = levels[i];
    auto found = map->find(level);
    if (i + 1 == levels.size()) {
      if (found == map->end()) {
        map->emplace(level, std::move(value));
      } else if (found->second.is<Map>()) {
        Map below = std::move(found->second.as<Map>());
        found->second = std::move(value);
        flattenInto(*map, level, std::move(below));
      } else {
        found->second = std::move(value);
      }
      return;
    }
    if (found == map->end()) {
      found = map->emplace(level, Map{}).first;
    } else if (!found->second.is<Map>()) {
      map->insert_or_assign(joinKeyLevels(levels.subspan(i)), std::move(value));
      return;
    }
    map = &found->second.as<Map>();
  }
}

Map* mapAtLevels(Map& top, std::span<const std::string> levels) {
  Map* map = &top;
  for (const std::string& level : levels) {
    auto found = map->try_emplace(level, Map{}).first;
    if (!found->second.is<Map>()) return nullptr;
    map = &found->second.as<Map>();
  }
  return map;
}

}  // namespace trellium::config::formats
