#include "config/key_tree.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/ascii_case.h"

namespace trellium::config {

namespace {

void lowerCaseKeysInPlace(Map& map);

void lowerCaseValueInPlace(Value& value) {
  if (value.is<Map>()) lowerCaseKeysInPlace(value.as<Map>());
  if (value.is<List>()) {
    for (Value& item : value.as<List>()) lowerCaseValueInPlace(item);
  }
}

bool hasUpperCaseAscii(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Only entries whose keys change move, node and all, so the tree is never
// held twice.
void lowerCaseKeysInPlace(Map& map) {
  std::vector<Map::node_type> renamed;
  for (auto entry = map.begin(); entry != map.end();) {
    lowerCaseValueInPlace(entry->second);
    if (hasUpperCaseAscii(entry->first)) {
      renamed.push_back(map.extract(entry++));
    } else {
      ++entry;
    }
  }
  for (Map::node_type& node : renamed) {
    node.key() = diagnostics::lowerCaseAscii(node.key());
    auto placed = map.insert(std::move(node));
    if (!placed.inserted) placed.position->second = std::move(placed.node.mapped());
  }
}

using Entry = Map::value_type;

// A place in the tree that spells the levels walked so far: inside the map key
// of `entry`, just after the level that ends at `levelEnd`.
struct Place {
  const Entry* entry;
  std::size_t levelEnd;

  bool complete() const { return levelEnd == entry->first.size(); }
};

// A place one level further down, with what orders it among the places of
// the same level: the rank of the place it came from, then longer map keys
// first, as a lookup tries longer runs first.
struct Step {
  std::string_view level;
  std::size_t fromRank;
  std::size_t keySize;
  Place place;
};

// The first place inside `entry`: after its key's first level.
Step firstStep(const Entry& entry, std::size_t rank) {
  const std::string_view key = entry.first;
  const std::size_t end = std::min(key.find('.'), key.size());
  return {key.substr(0, end), rank, key.size(), Place{&entry, end}};
}

// The next place inside the same map key.
Step nextStep(const Place& from, std::size_t rank) {
  const std::string_view key = from.entry->first;
  const std::size_t begin = from.levelEnd + 1;
  const std::size_t end = std::min(key.find('.', begin), key.size());
  return {key.substr(begin, end - begin), rank, key.size(), Place{from.entry, end}};
}

// Every place spelling a key is met while walking the levels of all keys at
// once, each place in the one node of its levels. A node keeps its places in
// the order a lookup would try them, so the first complete one is what a
// lookup of its key finds.
class KeyWalk {
 public:
  explicit KeyWalk(const std::function<void(const KeyNode&)>& visit) : visit_(visit) {}

  void walkTop(const Map& top) {
    std::vector<Step> steps;
    steps.reserve(top.size());
    for (const Entry& entry : top) steps.push_back(firstStep(entry, 0));
    walkSteps(steps, top.size() > 0 && noDottedKey(top));
  }

 private:
  static bool noDottedKey(const Map& map) {
    return std::ranges::none_of(map, [](const Entry& entry) { return entry.first.find('.') != std::string::npos; });
  }

  // Walks each level that `steps` lead to. `inMapOrder` tells that the steps
  // are one map's keys, none holding ".", and so already one per level in order.
  void walkSteps(std::vector<Step>& steps, bool inMapOrder) {
    if (!inMapOrder) {
      std::ranges::sort(steps, [](const Step& a, const Step& b) {
        if (a.level != b.level) return a.level < b.level;
        if (a.fromRank != b.fromRank) return a.fromRank < b.fromRank;
        return a.keySize > b.keySize;
      });
    }
    std::vector<Place> places;
    places.reserve(steps.size());
    for (const Step& step : steps) places.push_back(step.place);
    for (std::size_t first = 0; first < steps.size();) {
      std::size_t end = first + 1;
      while (!inMapOrder && end < steps.size() && steps[end].level == steps[first].level) ++end;
      descend(steps[first].level, std::span<const Place>(places).subspan(first, end - first));
      first = end;
    }
  }

  void descend(std::string_view level, std::span<const Place> places) {
    const std::size_t keyStart = key_.size();
    if (!levels_.empty()) key_ += '.';
    key_ += level;
    levels_.push_back(level);
    walkNode(places);
    levels_.pop_back();
    key_.resize(keyStart);
    keptLevels_ = std::min(keptLevels_, levels_.size());
  }

  // `places` all spell `levels_`, in the order a lookup tries them.
  void walkNode(std::span<const Place> places) {
    const Value* found = nullptr;
    bool isKey = false;
    for (const Place& place : places) {
      if (!place.complete()) continue;
      const Value& value = place.entry->second;
      if (found == nullptr) found = &value;
      if (!value.is<Map>()) isKey = true;
    }
    if (isKey) {
      visit_(KeyNode{key_, levels_, keptLevels_, found});
      keptLevels_ = levels_.size();
    }

    std::vector<Step> steps;
    bool inMapOrder = places.size() == 1;
    for (std::size_t rank = 0; rank < places.size(); ++rank) {
      const Place& place = places[rank];
      if (!place.complete()) {
        steps.push_back(nextStep(place, rank));
        inMapOrder = false;
      } else if (const Value& value = place.entry->second; value.is<Map>()) {
        const Map& map = value.as<Map>();
        for (const Entry& entry : map) steps.push_back(firstStep(entry, rank));
        inMapOrder = inMapOrder && noDottedKey(map);
      }
    }
    if (!steps.empty()) walkSteps(steps, inMapOrder);
  }

  const std::function<void(const KeyNode&)>& visit_;
  std::string key_;
  std::vector<std::string_view> levels_;
  std::size_t keptLevels_ = 0;
};

}  // namespace

Map lowerCaseKeys(Map map) {
  lowerCaseKeysInPlace(map);
  return map;
}

void walkKeys(const Map& top, const std::function<void(const KeyNode&)>& visit) { KeyWalk(visit).walkTop(top); }

}  // namespace trellium::config
