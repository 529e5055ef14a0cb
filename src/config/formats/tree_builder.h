#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <utility>

#include "config/formats/expansion_limit.h"
#include "config/formats/format_reader.h"
#include "config/value.h"

namespace trellium::config::formats {

// What `top` holds below it, counted as the builder counts.
std::size_t treeBytes(const Map& top);

// The one way the readers put values into their trees. Every value stored is
// counted with its key and text against the document's ExpansionLimit, while
// the tree grows, so a document that would expand beyond it is refused before
// it takes the memory. A container enters empty and fills through the builder
// too, so a copy of a subtree cannot slip past the count. What is counted is
// the work, not what is kept: a value built and then replaced or thrown away
// stays counted, and so does every entry a merge looks at, so the time until
// a refusal follows the document's size whatever a reader builds and drops.
class TreeBuilder {
 public:
  using Status = std::expected<void, ReadError>;

  TreeBuilder(std::size_t documentBytes, ExpansionLimit limit)
      : limit_(limit), budget_(limit.forDocument(documentBytes)) {}

  // Stores `value` under `key`; the same key again: the later value wins.
  [[nodiscard]] Status put(Map& map, std::string key, Value value);
  [[nodiscard]] Status append(List& list, Value value);
  // A copy of `value`, counted node by node as it is made.
  [[nodiscard]] std::expected<Value, ReadError> copy(const Value& value);
  // Adds the entries of `source` whose keys `map` lacks: copied from a source
  // kept for later uses, moved from one built for this use alone (counted when
  // it was built). Every entry looked at counts, added or not.
  [[nodiscard]] Status addMissing(Map& map, const Map& source);
  [[nodiscard]] Status addMissing(Map& map, Map&& source);
  // The map under `key`, made in place of anything else held there.
  [[nodiscard]] std::expected<Map*, ReadError> mapAt(Map& map, std::string key);

  // A map of the tree, with the map and the key it lies under (none for the top).
  struct Place {
    Map* map;
    Map* parent = nullptr;
    const std::string* key = nullptr;
  };

  // Stores `value` under the path `levels` from `from`, making maps on the
  // way; the same path again: the later value wins. Where one key is both a
  // value and the start of longer keys (a.b=1 and a.b.c=2, in either order)
  // nothing is lost: the key keeps its map, and the value moves up beside the
  // key of the map holding it, under the two names joined ({"a.b": "1",
  // a: {b: {c: "2"}}}), where lookups, which try joined levels as whole keys
  // longest first, find it first. At the top, with nowhere above, the longer
  // keys move beside the value instead ({a: "1", "a.b": "2"}), one level at a
  // time. Either way no path is copied per value below it.
  [[nodiscard]] Status placeAtLevels(Place from, std::span<const std::string> levels, Value value);
  [[nodiscard]] Status placeAtLevels(Map& top, std::span<const std::string> levels, Value value) {
    return placeAtLevels(Place{&top}, levels, std::move(value));
  }

  // The map at the path `levels` below `from`, which lies below the top,
  // making maps on the way as placeAtLevels does.
  [[nodiscard]] std::expected<Place, ReadError> mapAtLevels(Place from, std::span<const std::string> levels);

 private:
  [[nodiscard]] Status charge(const std::string& key, const Value& value);
  [[nodiscard]] Status charge(std::size_t bytes);
  // At the top: the value takes the key of a map; the map's entries move beside it.
  [[nodiscard]] Status replaceMap(Map& map, Map::iterator held, Value value);
  // The map under `key` in `at` (`found` where held), made where none is.
  [[nodiscard]] std::expected<Place, ReadError> enter(const Place& at, Map::iterator found, std::string key);

  ExpansionLimit limit_;
  std::size_t budget_;
  std::size_t used_ = 0;
};

}  // namespace trellium::config::formats
