#pragma once

#include <cstddef>
#include <string>

namespace trellium::bench {

// "[a]" with "b = 1", and a section `levels` levels of `nameLength` letters
// below a.b holding `entries` entries; the value before the section or after it.
struct IniCollision {
  std::size_t levels;
  std::size_t nameLength;
  std::size_t entries;
  bool valueFirst = true;
};
std::string iniCollisionDocument(const IniCollision& shape);

// "s: &s" with `textLength` letters, and a list of `aliases` uses of it.
struct YamlAliases {
  std::size_t textLength;
  std::size_t aliases;
};
std::string yamlAliasesDocument(const YamlAliases& shape);

// `levels` mappings, each merging the one before and writing `keys` keys:
// keys of its own (its tree grows with the square of the levels), or the
// same names at every level (overriding all it merges).
struct YamlMergeChain {
  std::size_t levels;
  std::size_t keys;
  bool ownNames = true;
};
std::string yamlMergeChainDocument(const YamlMergeChain& shape);

// A JSON map of `keys` keys, each name `nameLength` characters long.
std::string jsonKeysDocument(std::size_t keys, std::size_t nameLength);

}  // namespace trellium::bench
