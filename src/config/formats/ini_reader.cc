// INI: "[section]" headers, "key = value" or "key: value" entries, ";" and
// "#" comment lines, and a comment after a value when a blank precedes it.
// A value in double quotes loses them and keeps everything between, comment
// characters and backslashes alike. A line indented deeper than the entry
// above it continues that entry's value on a new line (an empty value
// continued starts with that line break). Inside a value a comment line is
// passed over and a blank line is kept as an empty line of the value, once
// a continuation follows it. Python's configparser reads the same with its
// default settings, as the tools that write pytest.ini or setup.cfg read
// them (tests/differential/ini/ says where this reader differs on purpose).
// Sections and keys are both split at "." into levels; entries before any
// header belong to "DEFAULT". The same key again: the later value wins.

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "config/formats/format_reader.h"
#include "config/formats/key_levels.h"
#include "config/formats/source_cursor.h"
#include "config/formats/document_text.h"

namespace trellium::config::formats {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool isComment(std::string_view text) {
  return text.starts_with(';') || text.starts_with('#');
}

// Cuts a trailing comment that a blank separates from the text, then trims.
std::string_view withoutComment(std::string_view text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    if ((text[i] == ';' || text[i] == '#') && (text[i - 1] == ' ' || text[i - 1] == '\t')) {
      return trimmed(text.substr(0, i));
    }
  }
  return trimmed(text);
}

struct Entry {
  std::vector<std::string> levels;
  std::string value;
  std::size_t indent = 0;
  // Blank lines since the value's last line: kept only if a continuation follows.
  std::size_t pendingBlankLines = 0;
};

class IniParser {
 public:
  IniParser(std::string_view text, TreeBuilder& tree) : cursor_(text), tree_(tree) {}

  ReadResult parse() {
    while (!cursor_.atEnd()) {
      lineStart_ = cursor_.position();
      line_ = cursor_.takeRestOfLine();
      cursor_.advance();
      if (auto handled = parseLine(); !handled) return std::unexpected(handled.error());
    }
    if (auto finished = finishEntry(); !finished) return std::unexpected(finished.error());
    return std::move(top_);
  }

 private:
  using Status = std::expected<void, ReadError>;

  Status parseLine() {
    const std::size_t indent = line_.find_first_not_of(kBlanks);
    // Neither a blank nor a comment line ends a value: the next line that
    // is not indented deeper does.
    if (indent == std::string_view::npos) {
      if (entry_) ++entry_->pendingBlankLines;
      return {};
    }
    const std::string_view content = line_.substr(indent);
    if (isComment(content)) return {};
    if (entry_ && indent > entry_->indent) {
      entry_->value.append(entry_->pendingBlankLines + 1, '\n');
      entry_->pendingBlankLines = 0;
      entry_->value += withoutComment(content);
      return {};
    }
    if (auto finished = finishEntry(); !finished) return finished;
    if (content.starts_with('[')) return parseHeader(indent);
    return parseEntry(indent);
  }

  Status parseHeader(std::size_t indent) {
    const std::size_t close = line_.find(']', indent);
    if (close == std::string_view::npos) {
      return failAt(line_.size(), "expected ']' to close the section header");
    }
    const std::string_view name = trimmed(line_.substr(indent + 1, close - indent - 1));
    if (name.empty()) return failAt(indent, "section name is empty");
    if (auto tail = checkTail(close + 1, "section header"); !tail) return tail;
    // A section needs room for at least one key level below it.
    if (countKeyLevels(name) >= kMaxNestingDepth) return tooDeep();
    section_ = splitKeyLevels(name);
    sectionPlace_.reset();
    return {};
  }

  Status parseEntry(std::size_t indent) {
    const std::size_t separator = line_.find_first_of("=:", indent);
    if (separator == std::string_view::npos) {
      return failAt(line_.find_last_not_of(kBlanks) + 1, "expected '=' or ':' after key");
    }
    const std::string_view key = trimmed(line_.substr(indent, separator - indent));
    if (key.empty()) return failAt(separator, "expected a key before " + describeByte(line_[separator]));

    if (section_.size() + countKeyLevels(key) > kMaxNestingDepth) return tooDeep();
    Entry entry{splitKeyLevels(key), {}, indent, 0};

    const std::size_t valueStart = line_.find_first_not_of(kBlanks, separator + 1);
    if (valueStart != std::string_view::npos && line_[valueStart] == '"') {
      const std::size_t closingQuote = line_.find('"', valueStart + 1);
      if (closingQuote == std::string_view::npos) {
        return failAt(valueStart, "quoted value is not closed");
      }
      if (auto tail = checkTail(closingQuote + 1, "quoted value"); !tail) return tail;
      entry.value = line_.substr(valueStart + 1, closingQuote - valueStart - 1);
    } else {
      entry.value = withoutComment(line_.substr(separator + 1));
    }
    entry_ = std::move(entry);
    return {};
  }

  // After a header or a quoted value only a comment may follow.
  Status checkTail(std::size_t from, std::string_view after) {
    const std::size_t next = line_.find_first_not_of(kBlanks, from);
    if (next == std::string_view::npos || isComment(line_.substr(next))) return {};
    return failAt(next, "unexpected text after the " + std::string(after));
  }

  std::unexpected<std::string> failAt(std::size_t offsetInLine, std::string_view message) const {
    return std::unexpected(
        messageAt(positionAfter(lineStart_, line_.substr(0, offsetInLine)), message));
  }

  std::unexpected<ReadError> tooDeep() const {
    return std::unexpected(
        ReadError::tooDeep(messageAtLine(lineStart_.line, ""), "section and key have more than", " together"));
  }

  // The section's levels are walked once, at its first entry, so an empty
  // section leaves no map and a long section name costs once, not per entry,
  // also where a value stands in the section's way. The top holds sections
  // alone, all maps.
  Status finishEntry() {
    if (!entry_) return {};
    Entry entry = std::move(*entry_);
    entry_.reset();
    if (!sectionPlace_) {
      auto first = tree_.mapAt(top_, section_.front());
      if (!first) return std::unexpected(first.error());
      const TreeBuilder::Place below{*first, &top_, &top_.find(section_.front())->first};
      auto place = tree_.mapAtLevels(below, std::span(section_).subspan(1));
      if (!place) return std::unexpected(place.error());
      sectionPlace_ = *place;
    }
    return tree_.placeAtLevels(*sectionPlace_, entry.levels, Value(std::move(entry.value)));
  }

  SourceCursor cursor_;
  TreeBuilder& tree_;
  SourcePosition lineStart_;
  std::string_view line_;
  std::vector<std::string> section_{"DEFAULT"};
  // Where the section's entries go once its first entry has walked there.
  std::optional<TreeBuilder::Place> sectionPlace_;
  std::optional<Entry> entry_;
  Map top_;
};

}  // namespace

ReadResult readIni(std::string_view bytes, ExpansionLimit limit) {
  return parseDocumentText(bytes, limit, [](std::string_view text, TreeBuilder& tree) { return IniParser(text, tree).parse(); });
}

}  // namespace trellium::config::formats
