#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "config/value.h"

namespace trellium::config {

// The tree with every map key in lower case, at every level, also in maps
// inside lists. Where two keys of one map differ only in case, one survives.
Map lowerCaseKeys(Map map);

// One key of a tree as walkKeys meets it. The views stay valid while the tree
// is unchanged; `key` and `levels` only until the visitor returns.
struct KeyNode {
  // The key's levels joined by ".", and the levels one by one.
  std::string_view key;
  std::span<const std::string_view> levels;
  // How many leading levels this key shares with the key met before it.
  std::size_t keptLevels;
  // What looking the key up in the tree finds: at each map the runs of the
  // remaining levels are tried as whole keys, longest first, and a run that
  // leads nowhere gives way to a shorter one. Never null; may be a map where
  // another path spells the same key.
  const Value* value;
};

// Calls `visit` once for each key of `top`: the map keys along every path to
// a value that is not a map, joined by "." (lists are values; empty maps give
// no key). Paths that spell the same key give it once. A key comes before the
// keys it is a leading part of; keys are otherwise in no particular order.
// The cost follows the size of the tree, not the total length of its keys.
void walkKeys(const Map& top, const std::function<void(const KeyNode&)>& visit);

}  // namespace trellium::config
