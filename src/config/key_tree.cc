#include "config/key_tree.h"

#include <utility>

#include "config/formats/key_levels.h"
#include "diagnostics/ascii_case.h"

namespace trellium::config {

namespace {

Value lowerCaseValue(Value value) {
  if (value.is<Map>()) return Value(lowerCaseKeys(std::move(value.as<Map>())));
  if (value.is<List>()) {
    for (Value& item : value.as<List>()) item = lowerCaseValue(std::move(item));
  }
  return value;
}

// `path` is the path so far with its "." already appended; empty at the top.
// It is one buffer for the whole walk, each level appending its key and
// taking it off again.
void collectLeaves(const Map& map, std::string& path, Leaves& leaves) {
  for (const auto& [key, value] : map) {
    if (key.find('.') != std::string::npos) leaves.dottedKeys = true;
    const std::size_t levelStart = path.size();
    path += key;
    if (value.is<Map>()) {
      path += '.';
      collectLeaves(value.as<Map>(), path, leaves);
    } else {
      leaves.list.push_back({leaves.keys.size(), path.size(), &value});
      leaves.keys += path;
    }
    path.resize(levelStart);
  }
}

// `key` is the levels joined by "."; level i ends at ends[i]. Looks in `map`
// for the levels from `first` on.
const Value* findFrom(const Map& map, std::string_view key, std::span<const std::size_t> ends, std::size_t first) {
  const std::size_t start = first == 0 ? 0 : ends[first - 1] + 1;
  const auto run = [&](std::size_t last) { return key.substr(start, ends[last] - start); };
  // Only runs that some key of this map starts with can be keys of it, and
  // one that no key starts with ends them, as every longer run starts with it.
  std::size_t end = first;
  while (end < ends.size()) {
    auto next = map.lower_bound(run(end));
    if (next == map.end() || !next->first.starts_with(run(end))) break;
    ++end;
  }
  for (std::size_t last = end; last-- > first;) {
    auto found = map.find(run(last));
    if (found == map.end()) continue;
    if (last + 1 == ends.size()) return &found->second;
    if (!found->second.is<Map>()) continue;
    if (const Value* deeper = findFrom(found->second.as<Map>(), key, ends, last + 1)) return deeper;
  }
  return nullptr;
}

}  // namespace

Map lowerCaseKeys(Map map) {
  Map lowered;
  for (auto& [key, value] : map) {
    lowered.insert_or_assign(diagnostics::lowerCaseAscii(key), lowerCaseValue(std::move(value)));
  }
  return lowered;
}

std::vector<std::string> listKeys(const Map& top) {
  const Leaves leaves = listLeaves(top);
  std::vector<std::string> keys;
  keys.reserve(leaves.list.size());
  for (const Leaves::Leaf& leaf : leaves.list) keys.emplace_back(leaves.keyOf(leaf));
  return keys;
}

Leaves listLeaves(const Map& top) {
  Leaves leaves;
  std::string path;
  collectLeaves(top, path, leaves);
  return leaves;
}

const Value* findAtLevels(const Map& top, std::span<const std::string> levels) {
  if (levels.empty()) return nullptr;
  return findAtKey(top, formats::joinKeyLevels(levels));
}

const Value* findAtKey(const Map& top, std::string_view key) {
  std::vector<std::size_t> ends;
  for (std::size_t dot = key.find('.'); dot != std::string_view::npos; dot = key.find('.', dot + 1)) {
    ends.push_back(dot);
  }
  ends.push_back(key.size());
  return findFrom(top, key, ends, 0);
}

}  // namespace trellium::config
