#pragma once

#include <optional>
#include <string>

#include "sample_documents.h"

namespace trellium::bench {

// What parsing `text` with the format's library alone costs, as a function
// that parses and says whether the library accepted the text; none for the
// formats whose reader is written here.
using LibraryParse = bool (*)(const std::string& text);
std::optional<LibraryParse> libraryParseOf(Format format);

}  // namespace trellium::bench
