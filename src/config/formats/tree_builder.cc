/*
 * Grows value trees while a running byte count, kept in used_, is held against a budget fixed at
 * construction. The count is shallow: the step that stores a node charges for its key and own
 * text, and its children were or will be charged as they are stored themselves. Paths are walked
 * by placeAtLevels and mapAtLevels, which go down through enter and carry a Place, so that a value
 * in the way can be moved into the map above. A refused step is not rolled back, so the tree may
 * be left half changed.
 */
#include "config/formats/tree_builder.h"

#include <utility>

#include "diagnostics/error_kind.h"

namespace trellium::config::formats {
namespace {

// Containers and the remaining scalars give 0 here; kNodeBytes stands for them.
std::size_t textBytes(const Value& value) {
  if (value.is<std::string>()) return value.as<std::string>().size();
  if (value.is<DateTime>()) return value.as<DateTime>().text.size();
  return 0;
}

// Calls itself for lists and treeBytes for maps, so the recursion goes as deep as the value is
// nested.
std::size_t valueBytes(const Value& value) {
  std::size_t bytes = ExpansionLimit::kNodeBytes + textBytes(value);
  if (value.is<List>()) {
    for (const Value& item : value.as<List>()) bytes += valueBytes(item);
  } else if (value.is<Map>()) {
    bytes += treeBytes(value.as<Map>());
  }
  return bytes;
}

std::string joinLevel(std::string key, std::string_view level) {
  key += '.';
  key += level;
  return key;
}

}  // namespace

std::size_t treeBytes(const Map& top) {
  std::size_t bytes = 0;
  for (const auto& [key, value] : top) bytes += key.size() + valueBytes(value);
  return bytes;
}

// Charges the node alone, without what lies below it: a key of 3 bytes with a text of 5 costs
// kNodeBytes + 8.
TreeBuilder::Status TreeBuilder::charge(const std::string& key, const Value& value) {
  return charge(ExpansionLimit::kNodeBytes + key.size() + textBytes(value));
}

TreeBuilder::Status TreeBuilder::charge(std::size_t bytes) {
  // Added before the test and not taken back, so once the budget is passed later charges are
  // refused too.
  used_ += bytes;
  if (used_ <= budget_) return {};
  ReadError error("the document expands beyond the limit of " + std::to_string(limit_.factor) +
                  " times its size plus " + std::to_string(limit_.floor) + " bytes");
  error.kind = diagnostics::ErrorKind::kTooLarge;
  return std::unexpected(std::move(error));
}

TreeBuilder::Status TreeBuilder::put(Map& map, std::string key, Value value) {
  // Charged first because the next line moves both key and value away.
  if (auto charged = charge(key, value); !charged) return charged;
  map.insert_or_assign(std::move(key), std::move(value));
  return {};
}

TreeBuilder::Status TreeBuilder::append(List& list, Value value) {
  if (auto charged = charge({}, value); !charged) return charged;
  list.push_back(std::move(value));
  return {};
}

// Charges nothing for the outermost node: whoever stores the result does that, and charging here
// would count it twice.
std::expected<Value, ReadError> TreeBuilder::copy(const Value& value) {
  if (value.is<List>()) {
    List list;
    list.reserve(value.as<List>().size());
    for (const Value& item : value.as<List>()) {
      auto copied = copy(item);
      if (!copied) return copied;
      if (auto appended = append(list, std::move(*copied)); !appended) return std::unexpected(appended.error());
    }
    return Value(std::move(list));
  }
  if (value.is<Map>()) {
    Map map;
    if (auto added = addMissing(map, value.as<Map>()); !added) return std::unexpected(added.error());
    return Value(std::move(map));
  }
  return value;
}

// Both maps are in key order, so one walk over the two finds where each
// entry of the source goes, without a search per entry.
TreeBuilder::Status TreeBuilder::addMissing(Map& map, const Map& source) {
  auto at = map.begin();
  for (const auto& [key, value] : source) {
    while (at != map.end() && at->first < key) ++at;
    // Comes before the duplicate test, so an entry that `map` already has still counts.
    if (auto charged = charge(key, value); !charged) return charged;
    if (at != map.end() && at->first == key) continue;
    auto copied = copy(value);
    if (!copied) return std::unexpected(copied.error());
    // Inserted directly, not through put, which would charge the entry a second time. `at` is the
    // first key not less than the new one, hence the right hint.
    map.emplace_hint(at, key, std::move(*copied));
  }
  return {};
}

TreeBuilder::Status TreeBuilder::addMissing(Map& map, Map&& source) {
  auto at = map.begin();
  for (auto& [key, value] : source) {
    while (at != map.end() && at->first < key) ++at;
    if (at != map.end() && at->first == key) {
      // Only skipped entries are charged here; the moved ones were counted when the source was
      // built.
      if (auto charged = charge(key, value); !charged) return charged;
      continue;
    }
    map.emplace_hint(at, key, std::move(value));
  }
  return {};
}

std::expected<Map*, ReadError> TreeBuilder::mapAt(Map& map, std::string key) {
  auto found = map.find(key);
  if (found != map.end() && found->second.is<Map>()) return &found->second.as<Map>();
  if (auto charged = charge(key, Value(Map{})); !charged) return std::unexpected(charged.error());
  found = map.insert_or_assign(found, std::move(key), Value(Map{}));
  return &found->second.as<Map>();
}

// With a = {b: 1, c: {d: 2}} and the new value 5, the top becomes {a: 5, "a.b": 1, "a.c": {d: 2}}.
TreeBuilder::Status TreeBuilder::replaceMap(Map& map, Map::iterator held, Value value) {
  if (auto charged = charge(held->first, value); !charged) return charged;
  // The entries must be taken out before the next line overwrites the map that holds them.
  Map below = std::move(held->second.as<Map>());
  held->second = std::move(value);
  // No key led by the held key and "." is in `map` yet: while the key held a
  // map, what came below it went into that map.
  for (auto& [key, entry] : below) {
    if (auto moved = put(map, joinLevel(held->first, key), std::move(entry)); !moved) return moved;
  }
  return {};
}

// Needs at.parent and at.key set when `found` holds something other than a map, since that value
// moves to the parent. The Place returned points into the tree, so it is usable only while that
// entry stays.
std::expected<TreeBuilder::Place, ReadError> TreeBuilder::enter(const Place& at, Map::iterator found,
                                                                std::string key) {
  if (found == at.map->end()) {
    if (auto charged = charge(key, Value(Map{})); !charged) return std::unexpected(charged.error());
    found = at.map->emplace(std::move(key), Map{}).first;
  } else if (!found->second.is<Map>()) {
    // Below the top a key never loses its map once it has one, so nothing
    // has moved up under the joined name before.
    Value held = std::move(found->second);
    found->second = Value(Map{});
    if (auto moved = put(*at.parent, joinLevel(*at.key, found->first), std::move(held)); !moved) {
      return std::unexpected(moved.error());
    }
  }
  return Place{&found->second.as<Map>(), at.map, &found->first};
}

// `levels` must not be empty. With a = 1 held at the top, a.b.c = 2 finds no map at "a", joins the
// name to "a.b", makes a map there and stores c, giving {a: 1, "a.b": {c: 2}}.
TreeBuilder::Status TreeBuilder::placeAtLevels(Place at, std::span<const std::string> levels, Value value) {
  std::string key = levels.front();
  for (std::size_t next = 1;; ++next) {
    auto found = at.map->find(key);
    const bool held = found != at.map->end();
    const bool holdsMap = held && found->second.is<Map>();
    // At the last level a map already under the key is kept below the top, with the value going to
    // the parent, but gives way at the top.
    if (next == levels.size()) {
      if (!holdsMap) return put(*at.map, std::move(key), std::move(value));
      if (at.parent == nullptr) return replaceMap(*at.map, found, std::move(value));
      return put(*at.parent, joinLevel(*at.key, key), std::move(value));
    }
    if (held && !holdsMap && at.parent == nullptr) {
      // A value holds a key of the top: the next level joins its name.
      key = joinLevel(std::move(key), levels[next]);
      continue;
    }
    auto below = enter(at, found, std::move(key));
    if (!below) return std::unexpected(below.error());
    at = *below;
    key = levels[next];
  }
}

// `from` needs its parent set, because enter may move a value up on the first level. Empty
// `levels` give back `from` itself.
std::expected<TreeBuilder::Place, ReadError> TreeBuilder::mapAtLevels(Place at,
                                                                      std::span<const std::string> levels) {
  for (const std::string& level : levels) {
    auto below = enter(at, at.map->find(level), level);
    if (!below) return below;
    at = *below;
  }
  return at;
}

}  // namespace trellium::config::formats
