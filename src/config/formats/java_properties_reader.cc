// Java properties: "key=value", "key: value" or "key value" per logical line;
// "#" and "!" start comment lines; a backslash at the end of a line joins the
// next line without its leading blanks. Escapes: \t \n \r \f, \uXXXX (UTF-16
// pairs combine), and "\x" stands for x, which is how separators get into
// keys. Values keep their trailing blanks, as Java keeps them.

#include <optional>
#include <string>
#include <utility>

#include "config/formats/format_reader.h"
#include "config/formats/key_levels.h"
#include "config/formats/source_cursor.h"
#include "config/formats/stream_text.h"
#include "config/formats/utf8_append.h"

namespace trellium::config::formats {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class PropertiesParser {
 public:
  explicit PropertiesParser(std::string_view text) : cursor_(text) {}

  ReadResult parse() {
    Map top;
    while (true) {
      skipBlanks();
      if (cursor_.atEnd()) return top;
      if (cursor_.atLineBreak()) {
        cursor_.advance();
        continue;
      }
      if (cursor_.peek() == '#' || cursor_.peek() == '!') {
        cursor_.takeRestOfLine();
        continue;
      }
      const std::size_t line = cursor_.position().line;
      auto key = readText(Part::Key);
      if (!key) return std::unexpected(key.error());
      skipSeparator();
      auto value = readText(Part::Value);
      if (!value) return std::unexpected(value.error());
      if (countKeyLevels(*key) > kMaxNestingDepth) {
        return std::unexpected(ReadError::tooDeep(
            messageAtLine(line, "key has more than " + std::to_string(kMaxNestingDepth) + " levels")));
      }
      placeAtLevels(top, splitKeyLevels(*key), Value(std::move(*value)));
    }
  }

 private:
  enum class Part { Key, Value };

  void skipBlanks() {
    while (isBlank(cursor_.peek())) cursor_.advance();
  }

  // Steps over a backslash that ends a line, and the next line's leading
  // blanks. A backslash that ends the text joins nothing and is dropped.
  bool skipContinuation() {
    if (cursor_.peek() != '\\') return false;
    const bool endsText = cursor_.remaining() == 1;
    const bool endsLine = cursor_.peek(1) == '\n' || cursor_.peek(1) == '\r';
    if (!endsText && !endsLine) return false;
    cursor_.advance();
    cursor_.advance();
    skipBlanks();
    return true;
  }

  void skipBlanksAndContinuations() {
    while (true) {
      if (isBlank(cursor_.peek())) {
        cursor_.advance();
      } else if (!skipContinuation()) {
        return;
      }
    }
  }

  // The key ends at the first unescaped blank, '=' or ':'; blanks around it
  // and one '=' or ':' separate it from the value.
  void skipSeparator() {
    skipBlanksAndContinuations();
    if (cursor_.peek() == '=' || cursor_.peek() == ':') cursor_.advance();
    skipBlanksAndContinuations();
  }

  [[nodiscard]] std::expected<std::string, std::string> readText(Part part) {
    std::string text;
    while (!cursor_.atLineEndOrEnd()) {
      const char c = cursor_.peek();
      if (part == Part::Key && (c == '=' || c == ':' || isBlank(c))) break;
      if (c != '\\') {
        text += c;
        cursor_.advance();
        continue;
      }
      const SourcePosition escapeAt = cursor_.position();
      cursor_.advance();
      if (cursor_.atEnd()) break;
      if (cursor_.atLineBreak()) {
        cursor_.advance();
        skipBlanks();
        continue;
      }
      const char escaped = cursor_.peek();
      cursor_.advance();
      switch (escaped) {
        case 't': text += '\t'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 'f': text += '\f'; break;
        case 'u':
          if (auto decoded = readUnicodeEscape(text, escapeAt); !decoded) {
            return std::unexpected(decoded.error());
          }
          break;
        default: text += escaped; break;
      }
    }
    return text;
  }

  // Reads the four hex digits after "\u" (and a second "\uXXXX" when the
  // first is the high half of a UTF-16 pair) and appends the character.
  [[nodiscard]] std::expected<void, std::string> readUnicodeEscape(std::string& text, SourcePosition escapeAt) {
    auto unit = readFourHexDigits();
    if (!unit) return std::unexpected(messageAt(escapeAt, "malformed \\uXXXX escape"));
    char32_t codePoint = *unit;
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
      const bool pairFollows = cursor_.peek() == '\\' && cursor_.peek(1) == 'u';
      if (pairFollows) {
        cursor_.advance(2);
        auto low = readFourHexDigits();
        if (!low) return std::unexpected(messageAt(escapeAt, "malformed \\uXXXX escape"));
        if (*low >= 0xDC00 && *low <= 0xDFFF) {
          codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (*low - 0xDC00);
        }
      }
    }
    if (!appendUtf8(text, codePoint)) {
      return std::unexpected(messageAt(escapeAt, "\\u escape holds an unpaired UTF-16 surrogate"));
    }
    return {};
  }

  std::optional<char32_t> readFourHexDigits() {
    char32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const int digit = hexDigitValue(cursor_.peek(i));
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<char32_t>(digit);
    }
    cursor_.advance(4);
    return value;
  }

  SourceCursor cursor_;
};

}  // namespace

ReadResult readJavaProperties(std::istream& in) {
  auto text = readWholeStream(in);
  if (!text) return std::unexpected(text.error());
  return PropertiesParser(*text).parse();
}

}  // namespace trellium::config::formats
