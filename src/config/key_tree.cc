#include "config/key_tree.h"

namespace trellium::config {

namespace {

Value lowerCaseValue(Value value) {
  if (value.is<Map>()) return Value(lowerCaseKeys(std::move(value.as<Map>())));
  if (value.is<List>()) {
    for (Value& item : value.as<List>()) item = lowerCaseValue(std::move(item));
  }
  return value;
}

// `prefix` is the path so far with its "." already appended; empty at the top.
void collectKeys(const Map& map, const std::string& prefix, std::vector<std::string>& keys) {
  for (const auto& [key, value] : map) {
    std::string path = prefix + key;
    if (value.is<Map>()) {
      collectKeys(value.as<Map>(), path + ".", keys);
    } else {
      keys.push_back(std::move(path));
    }
  }
}

std::string joinLevels(std::span<const std::string> levels) {
  std::string joined;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (i > 0) joined += '.';
    joined += levels[i];
  }
  return joined;
}

}  // namespace

std::string lowerCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string upperCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

Map lowerCaseKeys(Map map) {
  Map lowered;
  for (auto& [key, value] : map) lowered.insert_or_assign(lowerCaseAscii(key), lowerCaseValue(std::move(value)));
  return lowered;
}

std::vector<std::string> listKeys(const Map& top) {
  std::vector<std::string> keys;
  collectKeys(top, "", keys);
  return keys;
}

const Value* findAtLevels(const Map& top, std::span<const std::string> levels) {
  for (std::size_t run = levels.size(); run > 0; --run) {
    auto found = top.find(joinLevels(levels.first(run)));
    if (found == top.end()) continue;
    if (run == levels.size()) return &found->second;
    if (!found->second.is<Map>()) continue;
    if (const Value* deeper = findAtLevels(found->second.as<Map>(), levels.subspan(run))) return deeper;
  }
  return nullptr;
}

}  // namespace trellium::config
