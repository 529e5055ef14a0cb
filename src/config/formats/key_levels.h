#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/value.h"

namespace trellium::config::formats {

// The deepest tree a reader builds, the top map being level 1. Decoding splits
// every key at ".", so each part of a key counts as a level of its own: the
// depth is the same whether nesting or dotted names made it. Every walk over
// the tree (reading, lower-casing, listing keys, decoding, freeing) recurses
// once per level, so a hostile file must not be able to nest without bound.
inline constexpr std::size_t kMaxNestingDepth = 100;

// The key `key` one level below `path`: the two joined by ".".
std::string joinKey(std::string_view path, std::string_view key);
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

// Stores `value` under the path `levels`, making maps on the way. The same
// path again: the later value wins. No entry is lost where one key is both a
// value and the start of longer keys (a=1 and a.b=2, in either order): the
// longer keys are kept beside the value as whole keys, their remaining levels
// joined by "." ({a: "1", "a.b": "2"}). Lookups try joined levels as whole
// keys, so both stay reachable.
void placeAtLevels(Map& top, std::span<const std::string> levels, Value value);

// The map that `levels` lead to from `top`, making maps where none are; none
// when a value stands in the way. Placing below it is placing at the levels
// joined after `levels`, without walking them again.
Map* mapAtLevels(Map& top, std::span<const std::string> levels);

}  // namespace trellium::config::formats
