#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <vector>

#include "config/formats/format_reader.h"
#include "config/formats/key_levels.h"
#include "config/formats/source_cursor.h"
#include "config/formats/document_text.h"

namespace trellium::config::formats {

namespace {

using Json = nlohmann::json;

// Builds our tree straight from the parser's events, with no document of the
// library's own in between (its type names are long enough to break the
// debugger's symbol reader, see value.h).
class JsonEvents {
 public:
  explicit JsonEvents(TreeBuilder& tree) : tree_(tree) {}

  bool null() { return add(Value(Null{})); }
  bool boolean(bool value) { return add(Value(value)); }
  // Every JSON number is floating point, however it is written.
  bool number_integer(Json::number_integer_t value) { return add(Value(static_cast<double>(value))); }
  bool number_unsigned(Json::number_unsigned_t value) { return add(Value(static_cast<double>(value))); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return add(Value(value)); }
  bool string(Json::string_t& value) { return add(Value(std::move(value))); }
  bool binary(Json::binary_t&) { return false; }  // only binary formats have these

  bool start_object(std::size_t) { return open(Value(Map{})); }
  bool key(Json::string_t& key) {
    if (keyTooDeep(open_.back().depth, key)) {
      tooDeep_ = true;
      return false;
    }
    open_.back().key = std::move(key);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value(List{})); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
    errorPosition_ = position;
    errorText_ = error.what();
    return false;
  }

  // The refusal of a document the parser gave up on. The parser tells no
  // place for a key or a bracket, so a depth refusal names none.
  ReadError failure(std::string_view text) const {
    if (refusal_) return *refusal_;
    if (tooDeep_) {
      return ReadError::tooDeep("", "values nested deeper than");
    }
    return parseMessage(text);
  }

  std::optional<Value>& document() { return document_; }

 private:
  struct Open {
    Value container;
    std::size_t depth;  // the level of the container, the document being 1
    std::string key;    // of the next member, for a map
  };

  bool open(Value container) {
    std::size_t depth = 1;
    if (!open_.empty()) {
      const Open& parent = open_.back();
      depth = parent.container.is<Map>() ? levelBelowKey(parent.depth, parent.key) : parent.depth + 1;
    }
    if (depth > kMaxNestingDepth) {
      tooDeep_ = true;
      return false;
    }
    open_.push_back({std::move(container), depth, {}});
    return true;
  }

  bool close() {
    Value done = std::move(open_.back().container);
    open_.pop_back();
    return add(std::move(done));
  }

  bool add(Value value) {
    TreeBuilder::Status added;
    if (open_.empty()) {
      document_ = std::move(value);
    } else if (Open& top = open_.back(); top.container.is<Map>()) {
      added = tree_.put(top.container.as<Map>(), std::move(top.key), std::move(value));
    } else {
      added = tree_.append(top.container.as<List>(), std::move(value));
    }
    if (!added) refusal_ = added.error();
    return added.has_value();
  }

  // The library counts a line break that ends a bad token as the start of the
  // next line ("line 3, column 0"), so the place is worked out again from the
  // offset of the last byte it read, which is where it gave up.
  std::string parseMessage(std::string_view text) const {
    std::size_t offset = std::min<std::size_t>(errorPosition_ == 0 ? 0 : errorPosition_ - 1, text.size());
    std::size_t lineStart = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + lineStart, '\n'));
    std::size_t column = 1;
    for (std::size_t i = lineStart; i < offset; ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;  // characters, not bytes
    }
    // What follows "[json.exception.parse_error.101] parse error at line L, column C: ".
    std::string_view description = errorText_;
    if (std::size_t colon = description.find(": "); colon != std::string_view::npos) {
      description.remove_prefix(colon + 2);
    }
    return messageAt({line, column}, description);
  }

  TreeBuilder& tree_;
  std::vector<Open> open_;
  std::optional<Value> document_;
  std::optional<ReadError> refusal_;
  bool tooDeep_ = false;
  std::size_t errorPosition_ = 0;
  std::string errorText_;
};

std::string kindOf(const Value& value) {
  if (value.is<List>()) return "array";
  if (value.is<std::string>()) return "string";
  if (value.is<bool>()) return "boolean";
  if (value.is<double>()) return "number";
  return "null";
}

}  // namespace

ReadResult readJson(std::string_view bytes, ExpansionLimit limit) {
  return parseDocumentText(bytes, limit, [](std::string_view text, TreeBuilder& tree) -> ReadResult {
    JsonEvents events(tree);
    try {
      if (!Json::sax_parse(text, &events)) return std::unexpected(events.failure(text));
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& error) {
      return std::unexpected(std::string(error.what()));
    }
    Value& document = *events.document();
    if (!document.is<Map>()) return std::unexpected("the document is " + kindOf(document) + ", not an object");
    return std::move(document.as<Map>());
  });
}

}  // namespace trellium::config::formats
