#include <yaml-cpp/yaml.h>

#include <optional>
#include <unordered_map>
#include <vector>

#include "config/formats/format_reader.h"
#include "config/formats/key_levels.h"
#include "config/formats/source_cursor.h"
#include "config/formats/document_text.h"
#include "config/formats/yaml_scalar.h"
#include "config/formats/yaml_second_document.h"
#include "config/value_plain_form.h"

namespace trellium::config::formats {

namespace {

std::string messageAtMark(const YAML::Mark& mark, std::string_view message) {
  if (mark.is_null()) return std::string(message);
  return messageAt({static_cast<std::size_t>(mark.line) + 1, static_cast<std::size_t>(mark.column) + 1},
                   message);
}

std::string nodeKind(const YAML::Node& node) {
  if (node.IsMap()) return "a mapping";
  if (node.IsNull()) return "nothing";
  return node.IsSequence() ? "a sequence" : "a scalar";
}

// "<<" written plain, or any key tagged !!merge, as YAML's merge type has it;
// a quoted "<<" is an ordinary key.
bool isMergeKey(const YAML::Node& key) {
  if (!key.IsScalar()) return false;
  return (key.Tag() == "?" && key.Scalar() == "<<") || key.Tag() == "tag:yaml.org,2002:merge";
}

struct MergeEntry {
  YAML::Node key;
  YAML::Node value;
};

// Copies the document's nodes into our tree. A node that aliases name again
// (yaml-cpp gives every use the same node) is built for its first use, built
// once more and kept at its second (for each level it is used at), and copied
// out from then on, each copy counted by the TreeBuilder; so a merge chain
// costs about twice what its result holds, not the square of its length, and
// a short document that stands for a huge tree is refused as it grows.
class NodeCopier {
 public:
  // Without an anchor ("&") in the text no node is named twice, and none is kept.
  NodeCopier(TreeBuilder& tree, std::string_view text) : tree_(tree), mayAlias_(text.contains('&')) {}

  // `depth` is the level of the node; only maps and sequences have one to
  // pass, as in every format.
  [[nodiscard]] std::expected<Value, ReadError> build(const YAML::Node& node, std::size_t depth) {
    if (!mayAlias_ || (!node.IsMap() && !node.IsSequence())) return construct(node, depth);
    auto kept = keptValue(node, depth);
    if (!kept) return std::unexpected(kept.error());
    if (*kept != nullptr) return tree_.copy(**kept);
    return construct(node, depth);
  }

 private:
  // Nodes met before, by where they start and the level they were built at;
  // nodes starting at one place (a mapping and its first key) are told apart
  // by identity.
  struct Place {
    std::size_t position;
    std::size_t depth;
    bool operator==(const Place&) const = default;
  };
  struct PlaceHash {
    std::size_t operator()(const Place& place) const { return place.position * 131 + place.depth; }
  };
  struct MetNode {
    YAML::Node node;
    std::optional<Value> value;  // built at its second use
  };

  // The value kept for a node met before at this level, built now if this is
  // its second use; none on its first use, which builds the node for itself.
  [[nodiscard]] std::expected<const Value*, ReadError> keptValue(const YAML::Node& node, std::size_t depth) {
    const YAML::Mark mark = node.Mark();
    if (!mayAlias_ || mark.is_null()) return nullptr;
    const Place place{static_cast<std::size_t>(mark.pos), depth};
    MetNode* met = findMet(place, node);
    if (met == nullptr) {
      met_[place].push_back({node, std::nullopt});
      return nullptr;
    }
    if (met->value) return &*met->value;
    auto built = construct(node, depth);
    if (!built) return std::unexpected(built.error());
    // Building may have met other nodes at this place and moved the entry.
    met = findMet(place, node);
    met->value = std::move(*built);
    return &*met->value;
  }

  MetNode* findMet(const Place& place, const YAML::Node& node) {
    auto found = met_.find(place);
    if (found == met_.end()) return nullptr;
    for (MetNode& met : found->second) {
      if (met.node.is(node)) return &met;
    }
    return nullptr;
  }

  [[nodiscard]] std::expected<Value, ReadError> construct(const YAML::Node& node, std::size_t depth) {
    if ((node.IsMap() || node.IsSequence()) && depth > kMaxNestingDepth) {
      return std::unexpected(ReadError::tooDeep(messageAtMark(node.Mark(), ""), "values nested deeper than"));
    }
    switch (node.Type()) {
      case YAML::NodeType::Scalar:
        return scalar(node);
      case YAML::NodeType::Sequence: {
        List list;
        for (const YAML::Node& item : node) {
          auto value = build(item, depth + 1);
          if (!value) return value;
          if (auto appended = tree_.append(list, std::move(*value)); !appended) {
            return std::unexpected(appended.error());
          }
        }
        return Value(std::move(list));
      }
      case YAML::NodeType::Map: {
        Map map;
        std::vector<MergeEntry> merges;
        for (const auto& entry : node) {
          if (isMergeKey(entry.first)) {
            merges.push_back({entry.first, entry.second});
            continue;
          }
          auto key = keyText(entry.first, depth);
          if (!key) return std::unexpected(key.error());
          if (keyTooDeep(depth, *key)) {
            return std::unexpected(ReadError::tooDeep(messageAtMark(entry.first.Mark(), ""), "key nested deeper than"));
          }
          auto value = build(entry.second, levelBelowKey(depth, *key));
          if (!value) return value;
          if (auto put = tree_.put(map, std::move(*key), std::move(*value)); !put) {
            return std::unexpected(put.error());
          }
        }
        if (auto merged = applyMerges(map, merges, depth); !merged) return std::unexpected(merged.error());
        return Value(std::move(map));
      }
      default:
        return Value(Null{});
    }
  }

  static std::expected<Value, ReadError> scalar(const YAML::Node& node) {
    const std::string& tag = node.Tag();
    const std::string& text = node.Scalar();
    if (tag == "?") return resolvePlainScalar(text);
    if (tag == "!") return Value(text);  // quoted, or marked as text
    if (auto value = resolveTaggedScalar(tag, text)) return *value;
    return std::unexpected(messageAtMark(node.Mark(), quoteForMessage(text) + " is not a valid " + shortTag(tag)));
  }

  // "!!int" rather than the tag's full name.
  static std::string shortTag(std::string_view tag) {
    constexpr std::string_view kCorePrefix = "tag:yaml.org,2002:";
    if (tag.starts_with(kCorePrefix)) return "!!" + std::string(tag.substr(kCorePrefix.size()));
    return std::string(tag);
  }

  // Adds the entries of the "<<" values (a mapping, or a list of them) that
  // the mapping lacks: its own keys win, a later "<<" wins over an earlier
  // one, and an earlier mapping of a list over a later one.
  [[nodiscard]] std::expected<void, ReadError> applyMerges(Map& map, const std::vector<MergeEntry>& merges,
                                                           std::size_t depth) {
    for (auto entry = merges.rbegin(); entry != merges.rend(); ++entry) {
      const YAML::Node& value = entry->value;
      if (value.IsMap()) {
        if (auto added = addMissing(map, value, depth); !added) return added;
        continue;
      }
      if (!value.IsSequence()) {
        // An empty value has no place of its own; its key has.
        return std::unexpected(messageAtMark(value.IsNull() ? entry->key.Mark() : value.Mark(),
                                             "expected a mapping or list of mappings for merging, but found " +
                                                 nodeKind(value)));
      }
      for (const YAML::Node& source : value) {
        if (!source.IsMap()) {
          return std::unexpected(
              messageAtMark(source.Mark(), "expected a mapping for merging, but found " + nodeKind(source)));
        }
        if (auto added = addMissing(map, source, depth); !added) return added;
      }
    }
    return {};
  }

  // The source is built at the mapping's own level, so its entries count and
  // nest as if written there; a source named again is built once and its
  // entries copied from then on. Merges within merges are bounded on their
  // own, since a mapping may merge an alias of itself.
  [[nodiscard]] std::expected<void, ReadError> addMissing(Map& map, const YAML::Node& source, std::size_t depth) {
    if (openMerges_ == kMaxNestingDepth) {
      return std::unexpected(ReadError::tooDeep(messageAtMark(source.Mark(), ""), "merges nested deeper than"));
    }
    ++openMerges_;
    auto added = addMissingAtDepth(map, source, depth);
    --openMerges_;
    return added;
  }

  [[nodiscard]] std::expected<void, ReadError> addMissingAtDepth(Map& map, const YAML::Node& source,
                                                                 std::size_t depth) {
    auto kept = keptValue(source, depth);
    if (!kept) return std::unexpected(kept.error());
    if (*kept != nullptr) return tree_.addMissing(map, (*kept)->as<Map>());
    auto built = construct(source, depth);
    if (!built) return std::unexpected(built.error());
    return tree_.addMissing(map, std::move(built->as<Map>()));
  }

  // Map keys become text: a scalar as written, anything else by its plain form.
  [[nodiscard]] std::expected<std::string, ReadError> keyText(const YAML::Node& key, std::size_t depth) {
    if (key.IsScalar()) return key.Scalar();
    auto value = build(key, depth + 1);
    if (!value) return std::unexpected(value.error());
    return plainForm(*value);
  }

  TreeBuilder& tree_;
  const bool mayAlias_;
  std::size_t openMerges_ = 0;
  std::unordered_map<Place, std::vector<MetNode>, PlaceHash> met_;
};

ReadError moreThanOneDocument(const YAML::Mark& secondStart) {
  return messageAtMark(secondStart, "expected a single document in the file, but another document starts here");
}

// A document after the first starts after a line that begins with "---" or
// "...", so a file without one holds one document and is parsed once.
bool mayHoldSecondDocument(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view start = text.substr(at, 3);
    if (start == "---" || start == "...") return true;
    const std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return false;
}

}  // namespace

ReadResult readYaml(std::string_view bytes, ExpansionLimit limit) {
  return parseDocumentText(bytes, limit, [](std::string_view view, TreeBuilder& tree) -> ReadResult {
    const std::string text(view);
    try {
      // The first document, then a look for a second only where one can
      // begin. Never LoadAll: on some broken input (a "..." line followed by
      // a bad scalar) it finds empty documents without end.
      const YAML::Node document = YAML::Load(text);
      if (mayHoldSecondDocument(text)) {
        if (auto secondStart = secondDocumentStart(text)) return std::unexpected(moreThanOneDocument(*secondStart));
      }
      if (!document.IsDefined() || document.IsNull()) return Map{};
      if (!document.IsMap()) {
        return std::unexpected(messageAtMark(document.Mark(), "the document is " + nodeKind(document) +
                                                                  ", not a mapping"));
      }
      auto top = NodeCopier(tree, text).build(document, 1);
      if (!top) return std::unexpected(top.error());
      return std::move(top->as<Map>());
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const YAML::Exception& error) {
      if (auto secondStart = secondDocumentStart(text)) return std::unexpected(moreThanOneDocument(*secondStart));
      return std::unexpected(messageAtMark(error.mark, error.msg));
    } catch (const std::exception& error) {
      return std::unexpected(std::string(error.what()));
    }
  });
}

}  // namespace trellium::config::formats
