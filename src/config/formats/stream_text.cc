/*
 * Reads a whole stream into memory and settles its encoding once for the entire body: one invalid
 * sequence anywhere makes every byte after the mark go through latin1ToUtf8.
 */
#include "config/formats/stream_text.h"

#include "diagnostics/utf8.h"

namespace trellium::config::formats {
namespace {

std::string latin1ToUtf8(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size() + text.size() / 8);
  for (const char c : text) diagnostics::appendUtf8(utf8, static_cast<unsigned char>(c));
  return utf8;
}

}  // namespace

std::expected<std::string, std::string> readDocumentText(std::istream& in) {
  std::string text;
  char buffer[16 * 1024];
  while (in) {
    in.read(buffer, sizeof buffer);
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end sets eofbit and failbit on the last short read, whose bytes gcount still
  // reports, so only badbit marks a failure.
  if (in.bad()) return std::unexpected(std::string("unable to read the input"));
  constexpr std::string_view kMark = diagnostics::kUtf8ByteOrderMark;
  const std::size_t markSize = std::string_view(text).starts_with(kMark) ? kMark.size() : 0;
  const std::string_view body = std::string_view(text).substr(markSize);
  if (diagnostics::isValidUtf8(body)) return text;
  return text.substr(0, markSize) + latin1ToUtf8(body);
}

}  // namespace trellium::config::formats
