#include "config/key_tree.h"

#include <utility>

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

// `key` is the levels joined by "."; level i ends at ends[i]. Looks in `map`
// for the levels from `first` on.
const Value* findFrom(const Map& map, std::string_view key, std::span<const std::size_t> ends, std::size_t first) {
  const std::size_t start = first == 0 ? 0 : ends[first - 1] + 1;
  // The runs that are keys of this map, shortest first. A run that no key
  // even starts with ends the search, as every longer run starts with it.
  std::vector<std::pair<std::size_t, const Value*>> runs;  // last level of the run, its value
  for (std::size_t last = first; last < ends.size(); ++last) {
    const std::string_view run = key.substr(start, ends[last] - start);
    auto found = map.lower_bound(run);
    if (found == map.end() || !found->first.starts_with(run)) break;
    if (found->first.size() == run.size()) runs.emplace_back(last, &found->second);
  }
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    const auto [last, value] = *run;
    if (last + 1 == ends.size()) return value;
    if (!value->is<Map>()) continue;
    if (const Value* deeper = findFrom(value->as<Map>(), key, ends, last + 1)) return deeper;
  }
  return nullptr;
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
  if (levels.empty()) return nullptr;
  std::string key;
  std::vector<std::size_t> ends;
  ends.reserve(levels.size());
  for (const std::string& level : levels) {
    if (!ends.empty()) key += '.';
    key += level;
    ends.push_back(key.size());
  }
  return findFrom(top, key, ends, 0);
}

}  // namespace trellium::config
