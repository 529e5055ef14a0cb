// dotenv: "KEY=value" per line, optionally led by "export ". "#" starts a
// comment line, and a comment after an unquoted value when a blank precedes
// it. Unquoted values are trimmed; '...' is taken literally; "..." knows the
// escapes \n \t \" \\ (any other backslash stays as written, so Windows paths
// survive). Both quoted forms may run over several lines. Keys stay whole and
// as written; values are not expanded. python-dotenv reads the same, apart
// from what tests/differential/dotenv/ notes.

#include <string>
#include <utility>

#include "config/formats/format_reader.h"
#include "config/formats/key_levels.h"
#include "config/formats/source_cursor.h"
#include "config/formats/document_text.h"

namespace trellium::config::formats {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

class DotenvParser {
 public:
  DotenvParser(std::string_view text, TreeBuilder& tree) : cursor_(text), tree_(tree) {}

  ReadResult parse() {
    Map top;
    while (true) {
      skipBlanks();
      if (cursor_.atEnd()) return top;
      if (cursor_.atLineBreak()) {
        cursor_.advance();
        continue;
      }
      if (cursor_.peek() == '#') {
        cursor_.takeRestOfLine();
        continue;
      }
      const std::size_t line = cursor_.position().line;
      auto key = readKey();
      if (!key) return std::unexpected(key.error());
      // Kept whole here, but decoding splits names at ".".
      if (keyTooDeep(1, *key)) {
        return std::unexpected(ReadError::tooDeep(messageAtLine(line, ""), "name has more than"));
      }
      skipBlanks();
      if (!cursor_.consume('=')) return std::unexpected(expectedButFound("'=' after key"));
      auto value = readValue();
      if (!value) return std::unexpected(value.error());
      if (auto put = tree_.put(top, std::move(*key), Value(std::move(*value))); !put) {
        return std::unexpected(put.error());
      }
    }
  }

 private:
  void skipBlanks() {
    while (isBlank(cursor_.peek())) cursor_.advance();
  }

  std::string expectedButFound(std::string_view what) const {
    const std::string found =
        cursor_.atLineEndOrEnd() ? "the end of the line" : describeByte(cursor_.peek());
    return messageAt(cursor_.position(), "expected " + std::string(what) + ", found " + found);
  }

  // "export KEY=..." as written for a shell; "export=..." and "export = ..."
  // still name a variable called export.
  void skipExportPrefix() {
    if (!cursor_.lookingAt("export") || !isBlank(cursor_.peek(6))) return;
    SourceCursor afterPrefix = cursor_;
    afterPrefix.advance(6);
    while (isBlank(afterPrefix.peek())) afterPrefix.advance();
    if (isKeyCharacter(afterPrefix.peek())) cursor_ = afterPrefix;
  }

  [[nodiscard]] std::expected<std::string, std::string> readKey() {
    skipExportPrefix();
    std::string key;
    while (isKeyCharacter(cursor_.peek())) {
      key += cursor_.peek();
      cursor_.advance();
    }
    if (key.empty()) return std::unexpected(expectedButFound("a variable name"));
    return key;
  }

  [[nodiscard]] std::expected<std::string, std::string> readValue() {
    const bool blankBefore = isBlank(cursor_.peek());
    skipBlanks();
    if (cursor_.peek() == '\'' || cursor_.peek() == '"') {
      auto value = readQuoted();
      if (!value) return value;
      if (auto tail = checkRestOfLine(); !tail) return std::unexpected(tail.error());
      return value;
    }
    std::string_view text = cursor_.takeRestOfLine();
    if (blankBefore && text.starts_with('#')) return std::string();
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i] == '#' && isBlank(text[i - 1])) {
        text = text.substr(0, i);
        break;
      }
    }
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
  }

  // A quoted value ends at its closing quote; line breaks inside it are
  // kept, each as "\n".
  [[nodiscard]] std::expected<std::string, std::string> readQuoted() {
    const SourcePosition opening = cursor_.position();
    const char quote = cursor_.peek();
    cursor_.advance();
    std::string value;
    while (!cursor_.atEnd()) {
      const char c = cursor_.peek();
      if (c == quote) {
        cursor_.advance();
        return value;
      }
      if (cursor_.atLineBreak()) {
        value += '\n';
        cursor_.advance();
        continue;
      }
      cursor_.advance();
      if (c != '\\' || quote == '\'') {
        value += c;
        continue;
      }
      switch (cursor_.peek()) {
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case '"': value += '"'; break;
        case '\\': value += '\\'; break;
        default: value += '\\'; continue;
      }
      cursor_.advance();
    }
    const char* kind = quote == '"' ? "double-quoted" : "single-quoted";
    return std::unexpected(messageAt(opening, std::string(kind) + " value is not closed"));
  }

  [[nodiscard]] std::expected<void, std::string> checkRestOfLine() {
    skipBlanks();
    if (cursor_.atLineEndOrEnd()) return {};
    if (cursor_.peek() == '#') {
      cursor_.takeRestOfLine();
      return {};
    }
    return std::unexpected(expectedButFound("a comment or the end of the line after the closing quote"));
  }

  SourceCursor cursor_;
  TreeBuilder& tree_;
};

}  // namespace

ReadResult readDotenv(std::string_view bytes, ExpansionLimit limit) {
  return parseDocumentText(bytes, limit, [](std::string_view text, TreeBuilder& tree) { return DotenvParser(text, tree).parse(); });
}

}  // namespace trellium::config::formats
