#include "config/formats/toml_key_depth.h"

#include <cstddef>
#include <vector>

#include "config/formats/key_levels.h"

namespace trellium::config::formats {

namespace {

bool startsKey(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '"' || c == '\'';
}

struct OpenBracket {
  char kind;          // '{' an inline table, '[' an array
  std::size_t level;  // the level of the table or array it opens
};

class KeyDepthScan {
 public:
  explicit KeyDepthScan(std::string_view text) : cursor_(text) {}

  std::optional<SourcePosition> run() {
    bool statementStart = true;  // where a key or a table header may begin
    while (!cursor_.atEnd()) {
      const char c = cursor_.peek();
      if (c == '#') {
        cursor_.takeRestOfLine();
      } else if (cursor_.atLineBreak()) {
        cursor_.advance();
        if (open_.empty()) statementStart = true;
      } else if (c == ' ' || c == '\t') {
        cursor_.advance();
      } else if (statementStart && open_.empty() && c == '[') {
        if (auto deep = header()) return deep;
        statementStart = false;
      } else if (statementStart && startsKey(c)) {
        if (auto deep = key(open_.empty() ? tableLevel_ : open_.back().level)) return deep;
        statementStart = false;
      } else if (c == '"' || c == '\'') {
        skipString();
        statementStart = false;
      } else if (c == '{' || c == '[') {
        const std::size_t level = !open_.empty() && open_.back().kind == '[' ? open_.back().level + 1 : valueLevel_;
        open_.push_back({c, level});
        cursor_.advance();
        statementStart = c == '{';
      } else if (c == '}' || c == ']') {
        if (!open_.empty()) open_.pop_back();
        cursor_.advance();
        statementStart = false;
      } else if (c == ',') {
        cursor_.advance();
        statementStart = !open_.empty() && open_.back().kind == '{';
      } else {
        cursor_.advance();
        statementStart = false;
      }
    }
    return std::nullopt;
  }

 private:
  // "[a.b]" or "[[a.b]]"; the keys that follow belong to that table.
  std::optional<SourcePosition> header() {
    const SourcePosition start = cursor_.position();
    cursor_.advance();
    const bool arrayOfTables = cursor_.consume('[');
    const std::size_t parts = keyParts(']');
    if (parts > kMaxNestingDepth) return start;
    tableLevel_ = 1 + parts + (arrayOfTables ? 1 : 0);
    cursor_.takeRestOfLine();  // the closing brackets and any comment
    return std::nullopt;
  }

  // A key up to its "=", in a table at `level`.
  std::optional<SourcePosition> key(std::size_t level) {
    const SourcePosition start = cursor_.position();
    const std::size_t parts = keyParts('=');
    if (level + parts - 1 > kMaxNestingDepth) return start;
    valueLevel_ = level + parts;
    return std::nullopt;
  }

  // Counts the parts up to `end` (stepped over) or the end of the line.
  std::size_t keyParts(char end) {
    std::size_t parts = 1;
    while (!cursor_.atLineEndOrEnd() && cursor_.peek() != end) {
      if (cursor_.peek() == '"' || cursor_.peek() == '\'') {
        parts += skipString();
        continue;
      }
      if (cursor_.peek() == '.') ++parts;
      cursor_.advance();
    }
    cursor_.consume(end);
    return parts;
  }

  // Steps over a quoted string, one- or three-quoted; returns the "." in it.
  std::size_t skipString() {
    const char quote = cursor_.peek();
    const bool multiLine = cursor_.peek(1) == quote && cursor_.peek(2) == quote;
    cursor_.advance(multiLine ? 3 : 1);
    std::size_t dots = 0;
    while (!cursor_.atEnd()) {
      const char c = cursor_.peek();
      if (!multiLine && cursor_.atLineBreak()) return dots;
      if (c == '\\' && quote == '"') {
        cursor_.advance(2);
        continue;
      }
      if (c == quote && (!multiLine || (cursor_.peek(1) == quote && cursor_.peek(2) == quote))) {
        cursor_.advance(multiLine ? 3 : 1);
        return dots;
      }
      if (c == '.') ++dots;
      cursor_.advance();
    }
    return dots;
  }

  SourceCursor cursor_;
  std::vector<OpenBracket> open_;
  std::size_t tableLevel_ = 1;  // of the table that key/value lines go into
  std::size_t valueLevel_ = 1;  // of a table or array given as the last key's value
};

}  // namespace

std::optional<SourcePosition> findTooDeepTomlKey(std::string_view text) { return KeyDepthScan(text).run(); }

}  // namespace trellium::config::formats
