#include "expansion_shapes.h"

namespace trellium::bench {

namespace {

// The name `number` written in `length` characters: a letter, then digits.
std::string numberedName(char letter, std::size_t number, std::size_t length) {
  std::string digits = std::to_string(number);
  return letter + std::string(length - 1 - digits.size(), '0') + digits;
}

}  // namespace

std::string iniCollisionDocument(const IniCollision& shape) {
  std::string section = "[a.b";
  for (std::size_t i = 0; i < shape.levels; ++i) section += "." + numberedName('n', i, shape.nameLength);
  section += "]\n";
  for (std::size_t i = 0; i < shape.entries; ++i) section += numberedName('k', i, 8) + " = v\n";
  const std::string value = "[a]\nb = 1\n";
  return shape.valueFirst ? value + section : section + value;
}

std::string yamlAliasesDocument(const YamlAliases& shape) {
  std::string document = "s: &s " + std::string(shape.textLength, 'x') + "\nl:\n";
  for (std::size_t i = 0; i < shape.aliases; ++i) document += "- *s\n";
  return document;
}

std::string yamlMergeChainDocument(const YamlMergeChain& shape) {
  std::string document;
  for (std::size_t level = 0; level < shape.levels; ++level) {
    const std::string n = std::to_string(level);
    document += "l" + n + ": &l" + n + " {";
    if (level > 0) document += "<<: *l" + std::to_string(level - 1);
    for (std::size_t i = 0; i < shape.keys; ++i) {
      document += (level > 0 || i > 0 ? ", " : "") + (shape.ownNames ? "x" + n + "_" : std::string("x")) +
                  std::to_string(i) + ": 1";
    }
    document += "}\n";
  }
  return document;
}

std::string jsonKeysDocument(std::size_t keys, std::size_t nameLength) {
  std::string document = "{";
  for (std::size_t i = 0; i < keys; ++i) {
    document += (i ? ", \"" : "\"") + numberedName('k', i, nameLength) + "\": 1";
  }
  return document + "}\n";
}

}  // namespace trellium::bench
