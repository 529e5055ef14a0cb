// Java properties, read as java.util.Properties.load reads them, in two
// steps. First the text is cut into logical lines: blank lines and comment
// lines (first non-blank character '#' or '!') are skipped, leading blanks
// (space, tab, form feed) of every line are dropped, and a line ending in an
// odd number of backslashes is joined with the next one without that
// backslash and without the next line's leading blanks. Then each logical
// line is split into key and value ("key=value", "key: value" or
// "key value": the key ends at the first unescaped '=', ':' or blank; blanks
// and one '=' or ':' separate it from the value) and their escapes are
// decoded: \t \n \r \f, \uXXXX (UTF-16 pairs combine), and "\x" stands for x.
// Since lines are joined before escapes are decoded, a continuation may fall
// inside a \uXXXX escape or between the two halves of a pair, as in Java.
// Values keep their trailing blanks, as Java keeps them.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/formats/format_reader.h"
#include "config/formats/key_levels.h"
#include "config/formats/source_cursor.h"
#include "config/formats/document_text.h"
#include "diagnostics/utf8.h"

namespace trellium::config::formats {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

class PropertiesParser {
 public:
  PropertiesParser(std::string_view text, TreeBuilder& tree) : cursor_(text), tree_(tree) {}

  ReadResult parse() {
    Map top;
    while (readLogicalLine()) {
      if (auto placed = placeEntry(top); !placed) return std::unexpected(placed.error());
    }
    return top;
  }

 private:
  using Status = std::expected<void, ReadError>;

  void skipBlanks() {
    while (isBlank(cursor_.peek())) cursor_.advance();
  }

  // The next logical line into line_, with the place of each of its bytes
  // in places_; false at the end of the text.
  bool readLogicalLine() {
    line_.clear();
    places_.clear();
    while (true) {
      skipBlanks();
      if (cursor_.atEnd()) return false;
      if (cursor_.atLineBreak()) {
        cursor_.advance();
      } else if (cursor_.peek() == '#' || cursor_.peek() == '!') {
        cursor_.takeRestOfLine();
      } else {
        break;
      }
    }
    lineNumber_ = cursor_.position().line;
    bool precedingBackslash = false;
    while (!cursor_.atEnd()) {
      if (cursor_.atLineBreak()) {
        cursor_.advance();
        if (!precedingBackslash) return true;
        dropLastByte();
        precedingBackslash = false;
        skipBlanks();
        continue;
      }
      const char c = cursor_.peek();
      line_ += c;
      places_.push_back(cursor_.position());
      cursor_.advance();
      precedingBackslash = c == '\\' && !precedingBackslash;
    }
    // A backslash that ends the text joins nothing and is dropped.
    if (precedingBackslash) dropLastByte();
    return true;
  }

  void dropLastByte() {
    line_.pop_back();
    places_.pop_back();
  }

  Status placeEntry(Map& top) {
    std::size_t keyEnd = 0;
    std::size_t valueStart = line_.size();
    bool hasSeparator = false;
    bool precedingBackslash = false;
    for (; keyEnd < line_.size(); ++keyEnd) {
      const char c = line_[keyEnd];
      if (!precedingBackslash && (c == '=' || c == ':' || isBlank(c))) {
        hasSeparator = c == '=' || c == ':';
        valueStart = keyEnd + 1;
        break;
      }
      precedingBackslash = c == '\\' && !precedingBackslash;
    }
    for (; valueStart < line_.size(); ++valueStart) {
      const char c = line_[valueStart];
      if (isBlank(c)) continue;
      if (hasSeparator || (c != '=' && c != ':')) break;
      hasSeparator = true;
    }
    auto key = decode(0, keyEnd);
    if (!key) return std::unexpected(key.error());
    auto value = decode(valueStart, line_.size());
    if (!value) return std::unexpected(value.error());
    if (countKeyLevels(*key) > kMaxNestingDepth) {
      return std::unexpected(ReadError::tooDeep(messageAtLine(lineNumber_, ""), "key has more than"));
    }
    return tree_.placeAtLevels(top, splitKeyLevels(*key), Value(std::move(*value)));
  }

  // The bytes [from, to) of the logical line with their escapes decoded.
  [[nodiscard]] std::expected<std::string, std::string> decode(std::size_t from, std::size_t to) const {
    std::string text;
    // A \u escape holding the first half of a UTF-16 pair waits here for
    // the second half, which must be the very next escape.
    std::optional<std::pair<char32_t, SourcePosition>> pendingHigh;
    const auto unpaired = [](SourcePosition at) {
      return std::unexpected(messageAt(at, "\\u escape holds an unpaired UTF-16 surrogate"));
    };
    std::size_t i = from;
    while (i < to) {
      const char c = line_[i];
      const SourcePosition at = places_[i];
      const bool unicodeEscape = c == '\\' && i + 1 < to && line_[i + 1] == 'u';
      if (pendingHigh && !unicodeEscape) return unpaired(pendingHigh->second);
      if (c != '\\' || i + 1 >= to) {
        // A lone backslash can only end a key; Java drops it too.
        if (c != '\\') text += c;
        ++i;
        continue;
      }
      const char escaped = line_[i + 1];
      i += 2;
      switch (escaped) {
        case 't': text += '\t'; continue;
        case 'n': text += '\n'; continue;
        case 'r': text += '\r'; continue;
        case 'f': text += '\f'; continue;
        case 'u': break;
        default: text += escaped; continue;
      }
      char32_t unit = 0;
      for (std::size_t k = 0; k < 4; ++k, ++i) {
        const int digit = i < to ? diagnostics::hexDigitValue(line_[i]) : -1;
        if (digit < 0) return std::unexpected(messageAt(at, "malformed \\uXXXX escape"));
        unit = unit * 16 + static_cast<char32_t>(digit);
      }
      if (pendingHigh) {
        if (!isLowSurrogate(unit)) return unpaired(pendingHigh->second);
        diagnostics::appendUtf8(text, 0x10000 + ((pendingHigh->first - 0xD800) << 10) + (unit - 0xDC00));
        pendingHigh.reset();
      } else if (isHighSurrogate(unit)) {
        pendingHigh.emplace(unit, at);
      } else if (!diagnostics::appendUtf8(text, unit)) {
        return unpaired(at);
      }
    }
    if (pendingHigh) return unpaired(pendingHigh->second);
    return text;
  }

  SourceCursor cursor_;
  TreeBuilder& tree_;
  std::string line_;
  std::vector<SourcePosition> places_;
  std::size_t lineNumber_ = 1;
};

}  // namespace

ReadResult readJavaProperties(std::string_view bytes, ExpansionLimit limit) {
  return parseDocumentText(bytes, limit, [](std::string_view text, TreeBuilder& tree) { return PropertiesParser(text, tree).parse(); });
}

}  // namespace trellium::config::formats
