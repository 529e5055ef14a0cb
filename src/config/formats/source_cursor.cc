/*
 * Walks a text by byte offset while keeping line and column beside it, and words the messages that
 * carry such places. Both advance and takeRestOfLine move offset and position together, which
 * keeps the two in step. The cursor holds only a view, so the text must outlive it and the lines
 * it returns.
 */
#include "config/formats/source_cursor.h"

#include <cstdio>

#include "diagnostics/utf8.h"

namespace trellium::config::formats {
namespace {

// UTF-8 continuation bytes do not start a character of their own.
bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

std::string messageAt(SourcePosition position, std::string_view message) {
  return "line " + std::to_string(position.line) + ", column " + std::to_string(position.column) +
         ": " + std::string(message);
}

std::string messageAtLine(std::size_t line, std::string_view message) {
  return "line " + std::to_string(line) + ": " + std::string(message);
}

SourcePosition positionAfter(SourcePosition start, std::string_view text) {
  for (char c : text) {
    if (startsCharacter(c)) ++start.column;
  }
  return start;
}

std::string describeByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // The range starts above the space, so a space is reported as byte 0x20.
  if (byte >= 0x21 && byte <= 0x7E) return std::string{'\'', c, '\''};
  char hex[16];
  std::snprintf(hex, sizeof hex, "byte 0x%02X", byte);
  return hex;
}

std::string quoteForMessage(std::string_view text) {
  constexpr std::size_t kLongest = 40;
  if (text.size() <= kLongest) return "'" + std::string(text) + "'";
  // Backs up to a character's first byte so that no UTF-8 sequence is split: a two-byte character
  // at offsets 39 and 40 moves the cut to 39.
  std::size_t cut = kLongest;
  while (cut > 0 && !startsCharacter(text[cut])) --cut;
  return "'" + std::string(text.substr(0, cut)) + "...'";
}

SourceCursor::SourceCursor(std::string_view text) : text_(text) {
  if (text_.starts_with(diagnostics::kUtf8ByteOrderMark)) offset_ = diagnostics::kUtf8ByteOrderMark.size();
}

char SourceCursor::peek(std::size_t ahead) const {
  // Comparing with the bytes that remain, rather than adding to the offset first, keeps a huge
  // `ahead` from wrapping round.
  return ahead < text_.size() - offset_ ? text_[offset_ + ahead] : '\0';
}

bool SourceCursor::atLineBreak() const {
  return !atEnd() && (text_[offset_] == '\n' || text_[offset_] == '\r');
}

bool SourceCursor::lookingAt(std::string_view prefix) const {
  return text_.substr(offset_).starts_with(prefix);
}

void SourceCursor::advance() {
  if (atEnd()) return;
  const char c = text_[offset_++];
  if (c == '\r' && !atEnd() && text_[offset_] == '\n') ++offset_;
  if (c == '\n' || c == '\r') {
    ++position_.line;
    position_.column = 1;
  } else if (startsCharacter(c)) {
    ++position_.column;
  }
}

void SourceCursor::advance(std::size_t count) {
  // Counts steps, not bytes: a "\r\n" pair uses up one of them.
  for (std::size_t i = 0; i < count; ++i) advance();
}

bool SourceCursor::consume(char c) {
  if (atEnd() || text_[offset_] != c) return false;
  advance();
  return true;
}

std::string_view SourceCursor::takeRestOfLine() {
  const std::size_t start = offset_;
  const std::size_t stop = text_.find_first_of("\r\n", start);
  offset_ = stop == std::string_view::npos ? text_.size() : stop;
  const std::string_view line = text_.substr(start, offset_ - start);
  // Stopping before the break meets positionAfter's precondition and leaves the line count to
  // advance.
  position_ = positionAfter(position_, line);
  return line;
}

}  // namespace trellium::config::formats
