#pragma once

#include <expected>
#include <istream>
#include <string>

namespace trellium::config::formats {

// Everything left in `in`, as bytes. A stream that fails while being read
// gives a message instead of a partial text.
[[nodiscard]] std::expected<std::string, std::string> readWholeStream(std::istream& in);

}  // namespace trellium::config::formats
