#pragma once

#include <expected>
#include <istream>
#include <string>
#include <string_view>
#include <utility>

#include "config/formats/format_reader.h"
#include "config/formats/tree_builder.h"

namespace trellium::config::formats {

// Everything left in `in`, as the UTF-8 text every reader parses. A stream
// that fails while being read gives a message instead of a partial text.
//
// One rule for bytes that are not UTF-8, the same in every format: a document
// that is valid UTF-8 (with or without a byte-order mark) is taken as it is;
// any other document is read as ISO-8859-1 (Latin-1), each byte being the
// character of that number, which is what Java's resource bundles do with a
// .properties file that is not UTF-8 and what a Latin-1 or Windows editor
// meant by "café" saved as 63 61 66 E9. A leading UTF-8 byte-order mark is
// kept as it is either way, for the readers to skip.
[[nodiscard]] std::expected<std::string, std::string> readDocumentText(std::istream& in);

// Reads the document's text as readDocumentText does and parses it with
// `parse`, a callable from the text's view and the TreeBuilder that holds the
// tree to `limit` for the text's size, to a ReadResult. Every reader starts
// here.
template <typename Parse>
[[nodiscard]] ReadResult parseDocumentText(std::istream& in, ExpansionLimit limit, Parse parse) {
  auto text = readDocumentText(in);
  if (!text) return std::unexpected(ReadError(std::move(text.error())));
  TreeBuilder tree(text->size(), limit);
  return parse(std::string_view(*text), tree);
}

}  // namespace trellium::config::formats
