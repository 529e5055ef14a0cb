#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trellium::config::formats {

// A place in a document, both counted from 1. Columns count characters, not
// bytes, so they match what an editor shows for UTF-8 text.
struct SourcePosition {
  std::size_t line = 1;
  std::size_t column = 1;
};

// "line 3, column 7: message".
std::string messageAt(SourcePosition position, std::string_view message);
// "line 3: message", for faults that belong to a whole line.
std::string messageAtLine(std::size_t line, std::string_view message);

// The position reached from `start` by reading `text`, which holds no line break.
SourcePosition positionAfter(SourcePosition start, std::string_view text);

// "'x'" for a printable character, "byte 0x07" for anything else; for messages.
std::string describeByte(char c);
// `text` in quotes for a message, cut short when long.
std::string quoteForMessage(std::string_view text);

// Walks a document byte by byte while keeping its line and column. "\n",
// "\r\n" and a lone "\r" each end a line and are stepped over as one unit.
class SourceCursor {
 public:
  // Skips a leading UTF-8 byte order mark, which Windows editors often write.
  explicit SourceCursor(std::string_view text);

  bool atEnd() const { return offset_ >= text_.size(); }
  std::size_t remaining() const { return text_.size() - offset_; }
  // The byte `ahead` places on, or '\0' past the end.
  char peek(std::size_t ahead = 0) const;
  bool atLineBreak() const;
  bool atLineEndOrEnd() const { return atEnd() || atLineBreak(); }
  // True when the text from here starts with `prefix`.
  bool lookingAt(std::string_view prefix) const;

  // Steps over one byte, or over a whole line break.
  void advance();
  void advance(std::size_t count);
  // Steps over `c` when it comes next.
  bool consume(char c);

  // The rest of the current line without its line break; stops before the break.
  std::string_view takeRestOfLine();

  SourcePosition position() const { return position_; }
  std::size_t offset() const { return offset_; }
  // The text from `start` (an earlier offset) up to here.
  std::string_view textSince(std::size_t start) const { return text_.substr(start, offset_ - start); }

 private:
  std::string_view text_;
  std::size_t offset_ = 0;
  SourcePosition position_;
};

}  // namespace trellium::config::formats
