#include <yaml-cpp/yaml.h>

#include "config/formats/format_reader.h"
#include "config/formats/key_levels.h"
#include "config/formats/source_cursor.h"
#include "config/formats/stream_text.h"
#include "config/formats/yaml_scalar.h"
#include "config/plain_form.h"

namespace trellium::config::formats {

namespace {

std::string messageAtMark(const YAML::Mark& mark, std::string_view message) {
  if (mark.is_null()) return std::string(message);
  return messageAt({static_cast<std::size_t>(mark.line) + 1, static_cast<std::size_t>(mark.column) + 1},
                   message);
}

// Copies the document's nodes into our tree. An alias is copied out in full
// each time it is used, each copy counted by the TreeBuilder, so a short
// document that stands for a huge tree is refused as it grows.
class NodeCopier {
 public:
  explicit NodeCopier(TreeBuilder& tree) : tree_(tree) {}

  // `depth` is the level of the node; only maps and sequences have one to
  // pass, as in every format.
  [[nodiscard]] std::expected<Value, ReadError> build(const YAML::Node& node, std::size_t depth) {
    if ((node.IsMap() || node.IsSequence()) && depth > kMaxNestingDepth) {
      return std::unexpected(ReadError::tooDeep(messageAtMark(
          node.Mark(), "values nested deeper than " + std::to_string(kMaxNestingDepth) + " levels")));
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
        for (const auto& entry : node) {
          auto key = keyText(entry.first, depth);
          if (!key) return std::unexpected(key.error());
          if (keyTooDeep(depth, *key)) {
            return std::unexpected(ReadError::tooDeep(messageAtMark(
                entry.first.Mark(), "key nested deeper than " + std::to_string(kMaxNestingDepth) + " levels")));
          }
          auto value = build(entry.second, levelBelowKey(depth, *key));
          if (!value) return value;
          if (auto put = tree_.put(map, std::move(*key), std::move(*value)); !put) {
            return std::unexpected(put.error());
          }
        }
        return Value(std::move(map));
      }
      default:
        return Value(Null{});
    }
  }

 private:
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

  // Map keys become text: a scalar as written, anything else by its plain form.
  [[nodiscard]] std::expected<std::string, ReadError> keyText(const YAML::Node& key, std::size_t depth) {
    if (key.IsScalar()) return key.Scalar();
    auto value = build(key, depth + 1);
    if (!value) return std::unexpected(value.error());
    return plainForm(*value);
  }

  TreeBuilder& tree_;
};

std::string nodeKind(const YAML::Node& node) { return node.IsSequence() ? "a sequence" : "a scalar"; }

}  // namespace

ReadResult readYaml(std::istream& in, ExpansionLimit limit) {
  return parseDocumentText(in, limit, [](std::string_view text, TreeBuilder& tree) -> ReadResult {
    try {
      YAML::Node document = YAML::Load(std::string(text));
      if (!document.IsDefined() || document.IsNull()) return Map{};
      if (!document.IsMap()) {
        return std::unexpected(messageAtMark(document.Mark(), "the document is " + nodeKind(document) +
                                                                  ", not a mapping"));
      }
      auto top = NodeCopier(tree).build(document, 1);
      if (!top) return std::unexpected(top.error());
      return std::move(top->as<Map>());
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const YAML::Exception& error) {
      return std::unexpected(messageAtMark(error.mark, error.msg));
    } catch (const std::exception& error) {
      return std::unexpected(std::string(error.what()));
    }
  });
}

}  // namespace trellium::config::formats
