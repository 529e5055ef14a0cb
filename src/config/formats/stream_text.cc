#include "config/formats/stream_text.h"

namespace trellium::config::formats {

std::expected<std::string, std::string> readWholeStream(std::istream& in) {
  std::string text;
  char buffer[16 * 1024];
  while (in) {
    in.read(buffer, sizeof buffer);
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return std::unexpected(std::string("unable to read the input"));
  return text;
}

}  // namespace trellium::config::formats
