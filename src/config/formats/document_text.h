#pragma once

#include <string>
#include <string_view>

#include "config/formats/format_reader.h"
#include "config/formats/tree_builder.h"

namespace trellium::config::formats {

// A document's bytes as the UTF-8 text every reader parses.
//
// One rule for bytes that are not UTF-8, the same in every format: a document
// that is valid UTF-8 (with or without a byte-order mark) is taken as it is;
// any other document is read as ISO-8859-1 (Latin-1), each byte being the
// character of that number, which is what Java's resource bundles do with a
// .properties file that is not UTF-8 and what a Latin-1 or Windows editor
// meant by "café" saved as 63 61 66 E9. A leading UTF-8 byte-order mark is
// kept as it is either way, for the readers to skip.
class DocumentText {
 public:
  explicit DocumentText(std::string_view bytes);
  DocumentText(const DocumentText&) = delete;
  DocumentText& operator=(const DocumentText&) = delete;

  // Valid as long as this object and the bytes it was made from.
  std::string_view view() const { return text_; }

 private:
  // Only for a Latin-1 document; a UTF-8 one is viewed where it lies.
  std::string decoded_;
  std::string_view text_;
};

// Parses the document's text with `parse`, a callable from the text's view and
// the TreeBuilder that holds the tree to `limit` for the text's size, to a
// ReadResult. Every reader starts here.
template <typename Parse>
[[nodiscard]] ReadResult parseDocumentText(std::string_view bytes, ExpansionLimit limit, Parse parse) {
  const DocumentText text(bytes);
  TreeBuilder tree(text.view().size(), limit);
  return parse(text.view(), tree);
}

}  // namespace trellium::config::formats
