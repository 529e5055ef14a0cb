#pragma once

#include <expected>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "config/formats/expansion_limit.h"
#include "config/formats/key_levels.h"
#include "config/value.h"
#include "diagnostics/error_kind.h"

namespace trellium::config::formats {

// A reader's refusal of a document. The message names the line (and the
// column where known).
struct ReadError {
  ReadError(std::string text) : message(std::move(text)) {}
  ReadError(const char* text) : message(text) {}

  // The tree would be deeper than kMaxNestingDepth, whatever made the depth:
  // nesting or "." in names. The message is `where` (the position that leads
  // a message, or nothing), `what`, the limit, " levels" and `after`, as in
  // "line 2: " "key has more than" " 100 levels".
  static ReadError tooDeep(std::string_view where, std::string_view what, std::string_view after = "") {
    ReadError error(std::string(where) + std::string(what) + " " + std::to_string(kMaxNestingDepth) + " levels" +
                    std::string(after));
    error.kind = diagnostics::ErrorKind::kTooDeep;
    return error;
  }

  std::string message;
  diagnostics::ErrorKind kind = diagnostics::ErrorKind::kOther;

  friend bool operator==(const ReadError& error, std::string_view text) { return error.message == text; }
  friend std::ostream& operator<<(std::ostream& out, const ReadError& error) { return out << error.message; }
};

// Every format reader turns a whole document, given as its bytes, into its top
// map, or refuses it, also when the tree would hold more than `limit` allows
// for the document's size (kTooLarge). Readers never throw, except
// std::bad_alloc when the document cannot be held in memory.
using ReadResult = std::expected<Map, ReadError>;

[[nodiscard]] ReadResult readJson(std::string_view document, ExpansionLimit limit = {});
[[nodiscard]] ReadResult readToml(std::string_view document, ExpansionLimit limit = {});
[[nodiscard]] ReadResult readYaml(std::string_view document, ExpansionLimit limit = {});
[[nodiscard]] ReadResult readHcl(std::string_view document, ExpansionLimit limit = {});
[[nodiscard]] ReadResult readJavaProperties(std::string_view document, ExpansionLimit limit = {});
[[nodiscard]] ReadResult readDotenv(std::string_view document, ExpansionLimit limit = {});
[[nodiscard]] ReadResult readIni(std::string_view document, ExpansionLimit limit = {});

using FormatReader = ReadResult (*)(std::string_view, ExpansionLimit);
// The reader of a configuration file's extension (without the "."); INI for
// any extension that names no other format.
FormatReader readerForExtension(std::string_view extension);

}  // namespace trellium::config::formats
