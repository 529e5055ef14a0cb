#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>


namespace trellium::config::formats {

// The deepest tree a reader builds, the top map being level 1. Decoding splits
// every key at ".", so each part of a key counts as a level of its own: the
// depth is the same whether nesting or dotted names made it. Every walk over
// the tree (reading, lower-casing, listing keys, decoding, freeing) recurses
// once per level, so a hostile file must not be able to nest without bound.
inline constexpr std::size_t kMaxNestingDepth = 100;

// The levels joined by "."; `levels` holds at least one.
std::string joinKeyLevels(std::span<const std::string> levels);

// "a.b.c" gives {"a", "b", "c"}; empty levels are kept ("a..b" has three).
std::vector<std::string> splitKeyLevels(std::string_view key);
// How many levels splitKeyLevels would give, without making them.
std::size_t countKeyLevels(std::string_view key);

// The level of a map or list stored under `key` in a map at level `mapLevel`.
inline std::size_t levelBelowKey(std::size_t mapLevel, std::string_view key) {
  return mapLevel + countKeyLevels(key);
}
// Whether `key` in a map at level `mapLevel` splits into more levels than the
// tree may have: its last part would need a map deeper than the limit.
inline bool keyTooDeep(std::size_t mapLevel, std::string_view key) {
  return levelBelowKey(mapLevel, key) - 1 > kMaxNestingDepth;
}

}  // namespace trellium::config::formats
