/*
 * Turns dotted keys into lists of levels and back. A key with n dots has n + 1 levels, which lets
 * countKeyLevels agree with splitKeyLevels without building strings.
 */
#include "config/formats/key_levels.h"

#include <algorithm>
#include <utility>

namespace trellium::config::formats {
namespace {

void appendLevel(std::string& path, std::string_view key) {
  path += '.';
  path += key;
}

}  // namespace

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
      // What follows the last dot is a level even when empty: "a." gives "a" and "", and an empty
      // key gives one empty level.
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

}  // namespace trellium::config::formats
