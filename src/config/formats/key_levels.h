#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/value.h"

namespace trellium::config::formats {

// The deepest tree a reader builds. Every walk over the tree (reading,
// lower-casing, listing keys, freeing) recurses once per level, so a hostile
// file must not be able to nest without bound.
inline constexpr std::size_t kMaxNestingDepth = 100;

// "a.b.c" gives {"a", "b", "c"}; empty levels are kept ("a..b" has three).
std::vector<std::string> splitKeyLevels(std::string_view key);
// How many levels splitKeyLevels would give, without making them.
std::size_t countKeyLevels(std::string_view key);

// Stores `value` under the path `levels`, making maps on the way. The same
// path again: the later value wins. No entry is lost where one key is both a
// value and the start of longer keys (a=1 and a.b=2, in either order): the
// longer keys are kept beside the value as whole keys, their remaining levels
// joined by "." ({a: "1", "a.b": "2"}). Lookups try joined levels as whole
// keys, so both stay reachable.
void placeAtLevels(Map& top, std::span<const std::string> levels, Value value);

}  // namespace trellium::config::formats
