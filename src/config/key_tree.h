#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/value.h"

namespace trellium::config {

// The tree with every map key in lower case, at every level, also in maps
// inside lists. Where two keys of one map differ only in case, one survives.
Map lowerCaseKeys(Map map);

// Every path from the top to a value that is not a map, its keys joined with
// ".". Lists are values and are not looked into; empty maps give no key.
std::vector<std::string> listKeys(const Map& top);

// Every key of listKeys with the value the walk found it at. The keys lie back
// to back in one buffer, so listing them costs no allocation per key.
// `dottedKeys` tells whether any map key holds "."; only then may a lookup of
// a key lead elsewhere than to where it was found.
struct Leaves {
  struct Leaf {
    std::size_t begin;
    std::size_t size;
    const Value* value;
  };
  std::string keys;
  std::vector<Leaf> list;
  bool dottedKeys = false;

  std::string_view keyOf(const Leaf& leaf) const { return std::string_view(keys).substr(leaf.begin, leaf.size); }
};
Leaves listLeaves(const Map& top);

// The value that `levels` lead to, or null when none. At each map the runs of
// the remaining levels are tried as whole keys, longest first, so a key that
// itself holds "." is found; a run that leads nowhere gives way to a shorter one.
const Value* findAtLevels(const Map& top, std::span<const std::string> levels);
// The same for a key whose levels are joined by ".".
const Value* findAtKey(const Map& top, std::string_view key);

}  // namespace trellium::config
