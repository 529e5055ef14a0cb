#include "config/formats/document_text.h"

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

DocumentText::DocumentText(std::string_view bytes) : text_(bytes) {
  constexpr std::string_view kMark = diagnostics::kUtf8ByteOrderMark;
  const std::size_t markSize = bytes.starts_with(kMark) ? kMark.size() : 0;
  const std::string_view body = bytes.substr(markSize);
  if (diagnostics::isValidUtf8(body)) return;
  decoded_ = std::string(bytes.substr(0, markSize)) + latin1ToUtf8(body);
  text_ = decoded_;
}

}  // namespace trellium::config::formats
