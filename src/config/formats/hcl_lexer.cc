#include "config/formats/hcl_lexer.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "config/formats/key_levels.h"
#include "config/formats/utf8_append.h"

namespace trellium::config::formats {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes from 0x80 up belong to UTF-8 letters, which identifiers may use.
bool isIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool isIdentifierPart(char c) { return isIdentifierStart(c) || isDigit(c) || c == '-' || c == '.'; }

bool isMarkerPart(char c) { return isIdentifierStart(c) || isDigit(c); }

std::size_t leadingBlanks(std::string_view line) {
  const std::size_t count = line.find_first_not_of(" \t");
  return count == std::string_view::npos ? line.size() : count;
}

std::string_view trimmedRight(std::string_view text) {
  const std::size_t last = text.find_last_not_of(" \t");
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// Each line ends with "\n". An indented heredoc loses the indentation that
// all its non-blank lines share.
std::string joinHeredocLines(const std::vector<std::string_view>& lines, bool indented) {
  std::size_t shared = 0;
  if (indented) {
    shared = std::string_view::npos;
    for (std::string_view line : lines) {
      if (leadingBlanks(line) < line.size()) shared = std::min(shared, leadingBlanks(line));
    }
    if (shared == std::string_view::npos) shared = 0;
  }
  std::string text;
  for (std::string_view line : lines) {
    line.remove_prefix(std::min(shared, leadingBlanks(line)));
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace

std::string describeToken(const HclToken& token) {
  switch (token.kind) {
    case HclTokenKind::End: return "the end of the input";
    case HclTokenKind::Identifier: return "identifier " + quoteForMessage(token.text);
    case HclTokenKind::String: return "a string";
    case HclTokenKind::Heredoc: return "a heredoc";
    case HclTokenKind::Integer:
    case HclTokenKind::Float: return "a number";
    case HclTokenKind::Equals: return "'='";
    case HclTokenKind::Colon: return "':'";
    case HclTokenKind::Comma: return "','";
    case HclTokenKind::LeftBrace: return "'{'";
    case HclTokenKind::RightBrace: return "'}'";
    case HclTokenKind::LeftBracket: return "'['";
    case HclTokenKind::RightBracket: return "']'";
  }
  return "a token";
}

std::expected<HclToken, std::string> HclLexer::next() {
  if (auto skipped = skipBlanksAndComments(); !skipped) return std::unexpected(skipped.error());
  HclToken token;
  token.position = cursor_.position();
  if (cursor_.atEnd()) return token;

  const auto punctuation = [&](HclTokenKind kind) {
    cursor_.advance();
    token.kind = kind;
    return token;
  };
  const char c = cursor_.peek();
  switch (c) {
    case '=': return punctuation(HclTokenKind::Equals);
    case ':': return punctuation(HclTokenKind::Colon);
    case ',': return punctuation(HclTokenKind::Comma);
    case '{': return punctuation(HclTokenKind::LeftBrace);
    case '}': return punctuation(HclTokenKind::RightBrace);
    case '[': return punctuation(HclTokenKind::LeftBracket);
    case ']': return punctuation(HclTokenKind::RightBracket);
    case '"': return readString(token.position);
    default: break;
  }
  if (cursor_.lookingAt("<<")) return readHeredoc(token.position);
  if (c == '-' || isDigit(c)) return readNumber(token.position);
  if (isIdentifierStart(c)) return readIdentifier(token.position);
  return std::unexpected(messageAt(token.position, "unexpected " + describeByte(c)));
}

HclLexer::Status HclLexer::skipBlanksAndComments() {
  while (!cursor_.atEnd()) {
    const char c = cursor_.peek();
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      cursor_.advance();
    } else if (c == '#' || cursor_.lookingAt("//")) {
      cursor_.takeRestOfLine();
    } else if (cursor_.lookingAt("/*")) {
      const SourcePosition start = cursor_.position();
      cursor_.advance(2);
      while (!cursor_.lookingAt("*/")) {
        if (cursor_.atEnd()) return std::unexpected(messageAt(start, "comment is not closed"));
        cursor_.advance();
      }
      cursor_.advance(2);
    } else {
      break;
    }
  }
  return {};
}

// A string stays on one line. "${...}" is kept as written: it may hold
// quotes and braces of its own, which do not end the string.
std::expected<HclToken, std::string> HclLexer::readString(SourcePosition start) {
  HclToken token{.kind = HclTokenKind::String, .position = start};
  cursor_.advance();
  while (true) {
    if (cursor_.atLineEndOrEnd()) {
      return std::unexpected(messageAt(start, "string is not closed on its line"));
    }
    const char c = cursor_.peek();
    if (c == '"') {
      cursor_.advance();
      return token;
    }
    Status copied;
    if (c == '\\') {
      copied = readEscape(token.text);
    } else if (c == '$' && cursor_.peek(1) == '{') {
      copied = copyInterpolation(token.text, start, 1);
    } else {
      token.text += c;
      cursor_.advance();
    }
    if (!copied) return std::unexpected(copied.error());
  }
}

HclLexer::Status HclLexer::readEscape(std::string& text) {
  const SourcePosition at = cursor_.position();
  cursor_.advance();
  const char c = cursor_.atLineEndOrEnd() ? '\n' : cursor_.peek();
  std::size_t hexDigits = 0;
  switch (c) {
    case 'n': text += '\n'; break;
    case 'r': text += '\r'; break;
    case 't': text += '\t'; break;
    case '\\': text += '\\'; break;
    case '"': text += '"'; break;
    case 'a': text += '\a'; break;
    case 'b': text += '\b'; break;
    case 'f': text += '\f'; break;
    case 'v': text += '\v'; break;
    case 'u': hexDigits = 4; break;
    case 'U': hexDigits = 8; break;
    default:
      return std::unexpected(
          messageAt(at, "unknown escape sequence: backslash before " + describeByte(c)));
  }
  cursor_.advance();
  if (hexDigits == 0) return {};

  char32_t codePoint = 0;
  for (std::size_t i = 0; i < hexDigits; ++i) {
    const int digit = hexDigitValue(cursor_.peek(i));
    if (digit < 0) {
      return std::unexpected(messageAt(
          at, "expected " + std::to_string(hexDigits) + " hex digits after \\" + std::string(1, c)));
    }
    codePoint = codePoint * 16 + static_cast<char32_t>(digit);
  }
  cursor_.advance(hexDigits);
  if (!appendUtf8(text, codePoint)) {
    return std::unexpected(messageAt(at, "escape does not name a Unicode character"));
  }
  return {};
}

HclLexer::Status HclLexer::copyInterpolation(std::string& text, SourcePosition stringStart,
                                             std::size_t depth) {
  if (depth > kMaxNestingDepth) {
    return std::unexpected(messageAt(cursor_.position(), "interpolations nested too deeply"));
  }
  text += "${";
  cursor_.advance(2);
  std::size_t openBraces = 1;
  while (openBraces > 0) {
    if (cursor_.atLineEndOrEnd()) {
      return std::unexpected(messageAt(stringStart, "string is not closed on its line"));
    }
    const char c = cursor_.peek();
    text += c;
    cursor_.advance();
    if (c == '{') ++openBraces;
    if (c == '}') --openBraces;
    if (c == '"') {
      if (auto copied = copyQuotedInInterpolation(text, stringStart, depth); !copied) return copied;
    }
  }
  return {};
}

HclLexer::Status HclLexer::copyQuotedInInterpolation(std::string& text, SourcePosition stringStart,
                                                     std::size_t depth) {
  while (true) {
    if (cursor_.atLineEndOrEnd()) {
      return std::unexpected(messageAt(stringStart, "string is not closed on its line"));
    }
    const char c = cursor_.peek();
    if (c == '$' && cursor_.peek(1) == '{') {
      if (auto copied = copyInterpolation(text, stringStart, depth + 1); !copied) return copied;
      continue;
    }
    text += c;
    cursor_.advance();
    if (c == '"') return {};
    if (c == '\\' && !cursor_.atLineEndOrEnd()) {
      text += cursor_.peek();
      cursor_.advance();
    }
  }
}

// "<<EOF" ends at a line that is exactly EOF; "<<-EOF" at a line that is
// EOF apart from blanks around it. Every line keeps its line break.
std::expected<HclToken, std::string> HclLexer::readHeredoc(SourcePosition start) {
  cursor_.advance(2);
  const bool indented = cursor_.consume('-');
  std::string marker;
  while (isMarkerPart(cursor_.peek())) {
    marker += cursor_.peek();
    cursor_.advance();
  }
  if (marker.empty()) {
    return std::unexpected(messageAt(cursor_.position(), "expected a marker name after '<<'"));
  }
  if (!cursor_.atLineBreak()) {
    return std::unexpected(
        messageAt(cursor_.position(), "expected a line break after the heredoc marker"));
  }
  cursor_.advance();

  std::vector<std::string_view> lines;
  while (true) {
    if (cursor_.atEnd()) {
      return std::unexpected(
          messageAt(start, "heredoc has no closing line " + quoteForMessage(marker)));
    }
    const std::string_view line = cursor_.takeRestOfLine();
    const std::string_view closing = indented ? trimmedRight(line.substr(leadingBlanks(line)))
                                              : trimmedRight(line);
    if (closing == marker) break;
    lines.push_back(line);
    cursor_.advance();
  }
  return HclToken{.kind = HclTokenKind::Heredoc,
                  .position = start,
                  .text = joinHeredocLines(lines, indented)};
}

std::expected<HclToken, std::string> HclLexer::readNumber(SourcePosition start) {
  HclToken token{.kind = HclTokenKind::Integer, .position = start};
  std::string literal;
  const auto take = [&] {
    literal += cursor_.peek();
    cursor_.advance();
  };
  if (cursor_.peek() == '-') take();
  if (!isDigit(cursor_.peek())) return std::unexpected(messageAt(start, "expected a digit after '-'"));

  int base = 10;
  if (cursor_.peek() == '0' && (cursor_.peek(1) == 'x' || cursor_.peek(1) == 'X')) {
    base = 16;
    cursor_.advance(2);
    if (hexDigitValue(cursor_.peek()) < 0) {
      return std::unexpected(messageAt(start, "expected hex digits after 0x"));
    }
    while (hexDigitValue(cursor_.peek()) >= 0) take();
  } else {
    while (isDigit(cursor_.peek())) take();
    if (cursor_.peek() == '.' && isDigit(cursor_.peek(1))) {
      token.kind = HclTokenKind::Float;
      take();
      while (isDigit(cursor_.peek())) take();
    }
    if (cursor_.peek() == 'e' || cursor_.peek() == 'E') {
      token.kind = HclTokenKind::Float;
      take();
      if (cursor_.peek() == '+' || cursor_.peek() == '-') take();
      if (!isDigit(cursor_.peek())) {
        return std::unexpected(messageAt(start, "expected digits in the exponent"));
      }
      while (isDigit(cursor_.peek())) take();
    }
  }
  if (isIdentifierPart(cursor_.peek())) {
    return std::unexpected(messageAt(start, "invalid number: " + describeByte(cursor_.peek()) +
                                                " follows its digits"));
  }

  const char* first = literal.data();
  const char* last = first + literal.size();
  const std::from_chars_result parsed =
      token.kind == HclTokenKind::Float
          ? std::from_chars(first, last, token.number, std::chars_format::general)
          : std::from_chars(first, last, token.integer, base);
  if (parsed.ec == std::errc::result_out_of_range) {
    return std::unexpected(messageAt(start, "number out of range"));
  }
  if (parsed.ec != std::errc() || parsed.ptr != last) {
    return std::unexpected(messageAt(start, "invalid number"));
  }
  return token;
}

HclToken HclLexer::readIdentifier(SourcePosition start) {
  HclToken token{.kind = HclTokenKind::Identifier, .position = start};
  while (isIdentifierPart(cursor_.peek())) {
    token.text += cursor_.peek();
    cursor_.advance();
  }
  return token;
}

}  // namespace trellium::config::formats
